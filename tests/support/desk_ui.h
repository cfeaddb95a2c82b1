// What the test desktops of the controls' and the program's tests share: the user-interface
// thread that owns the controls' test windows and runs the test thread's jobs, and looking
// things up on the screen.
#pragma once

#include <gtest/gtest.h>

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
// The roles of the same part, one letter per cell (a wide character's second cell too), for a
// golden of what the text alone does not show (the active frame, the highlighted item):
//   ' ' Desktop   '.' Window      'b' Border    'B' BorderActive  't' Title  'T' TitleActive
//   '#' TitleButton  's' Selected  'c' Cursor   'S' SelectedCursor 'o' Source 'h' Heading
//   '-' Separator 'm' Menu        'M' MenuHilite 'd' MenuDisabled 'g' Dialog 'u' Button
//   'U' ButtonFocus 'e' Edit      '?' Placeholder
//   icons: 'D' directory, 'X' program, 'L' link, 'F' file, 'I' unknown
//   the hint row: 'r' Hint, 'k' HintKey
// Trailing desktop cells are cut.
std::string RoleRegion(const plat::Surface& screen, int col, int row, int cols, int rows);

// Compares a region (ScreenRegion, RoleRegion) with its golden, a raw string literal whose
// first newline (right after the R"( that opens it, so that its lines stand aligned in the
// source) is not part of it:
//   EXPECT_PRED_FORMAT2(desk_ui::SameScreen, desk_ui::ScreenRegion(...), R"(
//   first line
//   )");
// A mismatch names the first line that differs and prints the region whole as the literal to
// paste in place of the golden, then the golden.
::testing::AssertionResult SameScreen(const char* shownExpr, const char* goldenExpr,
                                      const std::string& shown, const std::string& golden);

}  // namespace desk_ui
