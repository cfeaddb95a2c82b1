// A test desktop with frames made the way the program makes its directory windows: an invisible
// WC_FRAME with the program's creation flags, a client of a test class (FID_CLIENT) holding one
// child that takes the focus (standing in for the container), then shown on top and active.
// The client counts WM_CLOSE and records WM_SIZE, and never destroys anything but the context
// menu (menu kContextMenuId of context_menu.rc) it pops up, as the program does, for its
// container's CN_CONTEXTMENU.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/geometry.h"
#include "core/input.h"
#include "pmapi.h"
#include "support/printers.h"
#include "test_desktop.h"

namespace frame_test {

constexpr ULONG kProgramFlags =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;
constexpr ULONG kContextMenuId = 3000;

// What the test clients saw; written on the UI thread, read by the test.
struct Seen {
  std::mutex mutex;  // guards everything below
  std::map<HWND, int> closes;
  std::map<HWND, std::pair<int, int>> sizes;  // the last WM_SIZE, in pixels
  std::map<HWND, int> sizeCount;              // how many WM_SIZE came
};
Seen& Observed();

struct TestFrame {
  HWND frame = NULLHANDLE;
  HWND client = NULLHANDLE;
  HWND child = NULLHANDLE;   // the client's first child (focusable): a test window or a container
  HWND child2 = NULLHANDLE;  // a second focusable child
};

class FrameDesktop : public ::testing::Test {
 protected:
  static constexpr int kCols = 120;
  static constexpr int kRows = 40;
  // The rows windows are placed in: the screen's bottom row is the hint row's.
  static constexpr int kWorkRows = kRows - 1;

  void SetUp() override;
  void TearDown() override;

  // Runs fn on the UI thread and waits for it.
  void OnUi(const std::function<void()>& fn);
  TestFrame MakeFrame(const std::string& title, ULONG flags = kProgramFlags);
  // The same with the platform's container as the client's first child, as in the program.
  TestFrame MakeFrameWithContainer(const std::string& title);

  // A drag at a person's pace: each event is handled before the next one comes. (A quick
  // drag, all events queued at once, is the test desktop's own Drag.)
  void SlowDrag(int col0, int row0, int col1, int row1);

  int Closes(HWND client);
  std::pair<int, int> LastSize(HWND client);
  int SizeCount(HWND client);
  HWND Active();
  HWND Focus();
  plat::CellRect Rect(HWND hwnd) { return plat::WindowScreenCells(hwnd); }
  // The first screen cell, from row `fromRow` down, where `text` begins; false if none.
  bool Find(const std::string& text, int* col, int* row, int fromRow = 0);
  plat::Role RoleAt(int col, int row);
  // The characters of `cols` screen cells from (col, row), as the user reads them (a wide
  // character once).
  std::u32string CellsAt(int col, int row, int cols);

  plat::testing::TestDesktop desk{kCols, kRows};
  HWND runner_ = NULLHANDLE;  // the UI thread's job window, known before SetUp returns
  ULONG nextId_ = 1;

 private:
  TestFrame Make(const std::string& title, ULONG flags, PCSZ childClass, ULONG childStyle);
};

}  // namespace frame_test
