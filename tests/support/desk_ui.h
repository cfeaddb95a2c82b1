// What the test desktops of the controls' and the program's tests share: the user-interface
// thread that owns the controls' test windows and runs the test thread's jobs, and looking
// things up on the screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pmapi.h"
#include "test_desktop.h"

namespace desk_ui {

// The desktop's user-interface thread as the control tests start it: its job window (see
// support/ui_jobs.h), the window `make` creates and the thread's queue.
struct UiWindows {
  HWND jobs = NULLHANDLE;
  HWND made = NULLHANDLE;
  HMQ queue = NULLHANDLE;
};

// Starts the desktop's user-interface thread: an anchor block and a queue, a job window, the
// windows `make` creates there, then its messages until WM_QUIT (support/message_log.h's
// RecordingLoop, so that recording windows tell a post from a send), after which the window `make`
// returned and the job window are destroyed. Returns both once they exist (jobs is NULLHANDLE
// if the thread is not ready within 10 s).
UiWindows StartUiThread(plat::testing::TestDesktop& desk, std::function<HWND(HAB)> make);

// On the user-interface thread: registers the class and makes a visible owner window of
// cols x rows cells at the screen's corner, with the focus.
HWND CreateOwner(HAB hab, PCSZ className, PFNWP proc, ULONG cbWindowData, int cols, int rows);

// Where text begins on the screen, from row fromRow down (the first match), or false. A wide
// character's second cell is not part of the row's text.
bool FindOnScreen(const plat::Surface& screen, std::u32string_view text, int* col, int* row,
                  int fromRow = 0);
// The same within a rectangle of the screen (a window's cells): text that runs past its edge
// does not count.
bool FindInRect(const plat::Surface& screen, std::u32string_view text, const plat::CellRect& rect,
                int* col, int* row);
// The cell at (col, row), or an empty cell off the screen.
plat::Cell CellOnScreen(const plat::Surface& screen, int col, int row);
// The text of a part of the screen (for golden screens): one line per row, trailing blanks cut.
std::string ScreenRegion(const plat::Surface& screen, int col, int row, int cols, int rows);

}  // namespace desk_ui
