// What the control tests' desktops share: the user-interface thread that owns their windows,
// jobs the test thread runs on it, and looking things up on the screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "pmapi.h"
#include "testing/test_desktop.h"

namespace desk_ui {

// Starts the desktop's user-interface thread: an anchor block and a queue, the windows `make`
// creates there, then its messages until WM_QUIT, after which the window `make` returned is
// destroyed. Returns that window once it exists (NULLHANDLE if it is not made within 10 s).
HWND StartUiThread(plat::testing::TestDesktop& desk, std::function<HWND(HAB)> make);

// On the user-interface thread: registers the class and makes a visible owner window of
// cols x rows cells at the screen's corner, with the focus.
HWND CreateOwner(HAB hab, PCSZ className, PFNWP proc, ULONG cbWindowData, int cols, int rows);

// Posts fn to hwnd as message msg, which hwnd's procedure hands to RunPostedJob, and returns at
// once. The job is freed where it runs, so a test that stops waiting leaves nothing dangling.
bool PostJob(HWND hwnd, ULONG msg, std::function<void()> fn);
// The same, and waits up to 10 s for fn to have run.
::testing::AssertionResult RunJob(HWND hwnd, ULONG msg, std::function<void()> fn);
// In a window procedure, for the message of PostJob: runs the job in mp1.
void RunPostedJob(MPARAM mp1);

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
