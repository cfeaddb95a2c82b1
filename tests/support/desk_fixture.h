// The fixture of the controls' tests: a test desktop whose user-interface thread (desk_ui.h)
// owns one window, the owner, that the fixture makes; code that must run on that thread goes
// through Ui(). DeskTest<cols, rows> gives a fixture its screen's size as kCols and kRows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "pmapi.h"
#include "test_desktop.h"

namespace test_support {

class DeskFixture : public ::testing::Test {
 protected:
  DeskFixture(int cols, int rows) : desk(cols, rows) {}
  ~DeskFixture() override { StopUi(); }

  // Starts the user-interface thread: its job window, then the owner that make returns (which
  // must exist), and waits until the desktop has settled.
  void StartUi(std::function<HWND(HAB)> make);
  // Ends the user-interface thread (WM_QUIT to the owner's queue) and joins it; once.
  void StopUi();

  // Runs fn on the user-interface thread and waits for it. Settled, it first waits until the
  // input given so far is handled and afterwards until what fn set going is done; a test whose
  // other thread is busy on purpose (the desktop is not idle) asks for no waits.
  enum class Wait { Settled, JustRun };
  void Ui(const std::function<void()>& fn, Wait wait = Wait::Settled);
  template <class T>
  T UiGet(const std::function<T()>& fn) {
    T value{};
    Ui([&] { value = fn(); });
    return value;
  }
  // Posts fn to the user-interface thread and returns at once (for calls such as WinMessageBox
  // that block). fn must stay valid until it ran.
  void UiAsync(std::function<void()>* fn);

  // Where a text stands on the screen (the first match), or false; after the desktop settled.
  bool Find(std::u32string_view text, int* col, int* row);
  bool Shows(std::u32string_view text) {
    int c, r;
    return Find(text, &c, &r);
  }
  // A cell of the screen as the user sees it, after the desktop settled.
  plat::Cell CellAt(int col, int row);

  HWND owner() const { return owner_; }
  // The user-interface thread's job window (for test_support::PostJob).
  HWND jobs() const { return jobs_; }
  // The user-interface thread's queue: the sender of what its windows send each other.
  HMQ uiQueue() const { return uiQueue_; }

  plat::testing::TestDesktop desk;

 private:
  HWND jobs_ = NULLHANDLE;  // the user-interface thread's job window
  HWND owner_ = NULLHANDLE;
  HMQ uiQueue_ = NULLHANDLE;
  bool stopped_ = false;
};

template <int Cols, int Rows>
class DeskTest : public DeskFixture {
 protected:
  static constexpr int kCols = Cols;
  static constexpr int kRows = Rows;
  DeskTest() : DeskFixture(Cols, Rows) {}
};

}  // namespace test_support
