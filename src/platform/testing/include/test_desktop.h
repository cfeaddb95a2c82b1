// The test desktop: runs code as the user-interface thread on a headless screen, lets a test act
// as the user (keys, mouse), waits until the program is idle, and reads what the user would see.
// Every wait has a time limit; a wait that runs out returns false, so the test fails instead of
// hanging.
//
// Who includes this sees pmapi.h and the values the desktop returns (desk_values.h), never the
// platform's internals: a program's test reaches the platform only through the API and here.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_values.h"
#include "pmapi.h"

namespace plat::testing {

struct TopWindow {
  HWND hwnd = NULLHANDLE;
  std::string className;
  std::string title;  // the window text (a frame's title)
  ULONG id = 0;
  bool visible = false;
  CellRect rect;
};

struct OpenBox {
  HWND hwnd = NULLHANDLE;
  std::string caption;
  std::string text;
  ULONG style = 0;
};

class TestDesktop {
 public:
  // Installs a headless display of the given size for the platform's next start.
  explicit TestDesktop(int cols = 120, int rows = 40);
  // Asks a UI thread still running to end (WM_QUIT to every window's queue, repeated) and joins
  // it; after its time limit it aborts the test run.
  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // Starts fn on a new thread that acts as the user-interface thread (it makes its own anchor
  // block and queue, as the program's main does).
  void Start(std::function<int()> fn);
  // Runs the program's entry point with these arguments as the user-interface thread.
  void StartMain(int (*mainFn)(int, char**), std::vector<std::string> args);
  // Waits for the UI function to return; false on time-out. *status receives its result.
  bool Join(int* status, int timeoutMs = 10000);
  bool Finished() const;

  // Waits until every thread is idle (see plat::AllIdle) and the screen is composed.
  bool WaitIdle(int timeoutMs = 5000);
  // Waits until pred() holds, polling; false on time-out.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

  // The user's keyboard and mouse. Positions are screen cells, row 0 at the top.
  void Key(USHORT vk, USHORT kc = 0);
  void Char(char32_t ch, USHORT kc = 0);
  void Type(std::string_view utf8);
  void Paste(std::string_view utf8);
  void Click(int col, int row, int button = 1, USHORT kc = 0);
  void DoubleClick(int col, int row, USHORT kc = 0);
  void Drag(int col0, int row0, int col1, int row1, int button = 1);
  void Wheel(int col, int row, int notches, USHORT kc = 0);  // + up, - down; kc: KC_SHIFT etc.
  void Resize(int cols, int rows);
  // The terminal goes away (hung up, its window closed), as the terminal driver reports it.
  void Hangup();
  // The user types ahead while the program lags: the user-interface thread's message loop is
  // held (once it is idle) while `user` gives input, so that all of it is given before the thread
  // takes any. False when the thread did not come to its loop in time.
  bool TypeAhead(const std::function<void()>& user);

  // The screen as the user sees it.
  Surface Screen();
  std::string ScreenText();
  std::string Row(int row);
  bool ScreenContains(std::string_view text);

  std::vector<TopWindow> TopLevelWindows();
  std::vector<std::string> Titles();  // titles of the visible frames
  std::vector<OpenBox> MessageBoxes();
  // Dismisses the topmost open message box (as Enter would); false if none is open.
  bool DismissMessageBox();
  std::vector<SoundRecord> Sounds();

  // Standard error of the process while captured (the program's reports).
  void CaptureStderr();
  std::string TakeStderr();

 private:
  struct Impl;
  Impl* impl_;
};

// True when every thread with a message queue (or started by DosCreateThread) waits for
// messages, with nothing queued and no window waiting to be painted. No wait: WaitIdle is the
// bounded wait on it that tests use; a benchmark polls this to time the program alone.
bool AllIdle();

// A window's rectangle in absolute screen cells (not clipped).
CellRect WindowCells(HWND hwnd);

// The number of characters a UTF-8 text holds (what Type types, one key each).
size_t CharacterCount(std::string_view utf8);

// The driver name DosQueryFSAttach answers for drive C: instead of its file system's own ("":
// the file system's own again), so that the program can be shown a FAT drive anywhere.
void SetFileSystemName(std::string name);

// The platform's failpoints, for tests that make a call fail: any platform call fails when its
// failpoint (the API function's name, e.g. "WinCreateWindow", or a finer one such as
// "CM_INSERTRECORD") is armed, leaving the error code the real failure would leave. The test
// desktop disarms them all when it goes.
namespace failpoints {
// Arms `name`: the next `skip` calls pass, then `count` calls fail (-1: every call) with `error`.
void Arm(std::string_view name, ULONG error, int count = -1, int skip = 0);
void Disarm(std::string_view name);
void DisarmAll();
// How often the named failpoint has been reached since it was armed.
int Reached(std::string_view name);
// A hook the platform runs where it reaches the named point, with what the point is about:
// "ReadDirectory" runs it with the host path of a directory about to be read, so that a test can
// hold the read there as a file system that does not answer would. Cleared by DisarmAll.
void SetHook(std::string_view name, std::function<void(std::string_view detail)> hook);
}  // namespace failpoints

// The desktop's offer to end a program whose window does not close (docs/frame.md): made when a
// close request comes for a window first asked to close `after` ago or longer. `endNow` stands
// for the end of the process when the user says yes. The test desktop puts the defaults back
// when it goes.
void SetEndNowOffer(std::chrono::milliseconds after, std::function<void()> endNow);

// Time passes for the desktop: what waits on the user's pauses (the container's find as you
// type, the offer to end a program whose window does not close) sees `by` more of it at once,
// without the test sleeping. The test desktop puts the clock back when it goes.
void AdvanceClock(std::chrono::milliseconds by);

}  // namespace plat::testing
