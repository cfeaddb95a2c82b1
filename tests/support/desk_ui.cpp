/*
 * Starts the thread that owns the test windows, and reads a screen surface as text, cells or role
 * letters. StartUiThread gets the window handles back through a promise, after which that thread
 * serves messages until WM_QUIT. The lookups keep no state; ScreenRegion and RoleRegion turn cells
 * into one text line per row, the form SameScreen compares with a golden.
 */
#include "support/desk_ui.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "internal/cells.h"
#include "support/message_log.h"
#include "support/ui_jobs.h"

namespace desk_ui {
namespace {

constexpr auto kWait = std::chrono::seconds(10);

// RoleRegion's letters, in the order of plat::Role (desk_ui.h lists them).
constexpr char kRoleLetters[] = " .bBtT#scSoh-mMdguUe?DXLFIrk";
// The array's size includes the terminating null, hence the minus one.
static_assert(sizeof kRoleLetters - 1 == static_cast<size_t>(plat::Role::Count),
              "one letter per role");

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Without a further newline, end is the text's size, so a last unterminated line is kept: "a\nb"
  // gives "a" and "b", while "a\n" gives only "a".
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A text as the raw string literal to paste as its golden (see SameScreen).
std::string AsLiteral(const std::string& text) { return "R\"(\n" + text + ")\"\n"; }

}  // namespace

UiWindows StartUiThread(plat::testing::TestDesktop& desk, std::function<HWND(HAB)> make) {
  // Shared with the user-interface thread, which outlives this call.
  auto made = std::make_shared<std::promise<UiWindows>>();
  std::future<UiWindows> windows = made->get_future();
  desk.Start([made, make = std::move(make)]() -> int {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Set before make runs, because a recording window can get messages while it is being created,
    // and HowItCame would report a null queue for them.
    test_support::RecordOwnQueue(hmq);
    const HWND jobs = test_support::MakeJobWindow(hab);
    const HWND w = make(hab);
    // The handles go out once both windows exist but before the loop runs; a message posted to
    // them at once waits in the queue.
    made->set_value({jobs, w, hmq});
    test_support::RecordingLoop(hab, hmq);
    // Torn down in reverse order: windows before their queue, the queue before the anchor block.
    if (w != NULLHANDLE) WinDestroyWindow(w);
    if (jobs != NULLHANDLE) WinDestroyWindow(jobs);
    if (hmq != NULLHANDLE) WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
  });
  // After a timeout the thread still holds its share of the promise, so setting the value late
  // does no harm.
  return windows.wait_for(kWait) == std::future_status::ready ? windows.get() : UiWindows{};
}

HWND CreateOwner(HAB hab, PCSZ className, PFNWP proc, ULONG cbWindowData, int cols, int rows) {
  WinRegisterClass(hab, className, proc, 0, cbWindowData);
  const HWND w =
      WinCreateWindow(HWND_DESKTOP, className, "owner", WS_VISIBLE, 0, 0, cols * plat::kCellW,
                      rows * plat::kCellH, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  WinSetFocus(HWND_DESKTOP, w);
  return w;
}

bool FindOnScreen(const plat::Surface& screen, std::u32string_view text, int* col, int* row,
                  int fromRow) {
  // The rectangle may reach below the screen, as FindInRect clips it: with 25 rows and fromRow 5
  // it ends at 30 and is cut to 25.
  return FindInRect(screen, text, plat::CellRect{0, fromRow, screen.cols(), screen.rows()}, col,
                    row);
}

bool FindInRect(const plat::Surface& screen, std::u32string_view text, const plat::CellRect& rect,
                int* col, int* row) {
  const int lastRow = std::min(screen.rows(), rect.row + rect.rows);
  const int lastCol = std::min(screen.cols(), rect.col + rect.cols);
  for (int r = std::max(0, rect.row); r < lastRow; ++r) {
    std::u32string line;  // the row's characters, wide ones once
    std::vector<int> cols;
    for (int c = std::max(0, rect.col); c < lastCol; ++c) {
      // A zero character marks a wide character's second cell. Skipping it makes string index and
      // column differ, which cols records: a wide character at column 0 and "a" at column 2 give
      // cols {0, 2}, so "a" at index 1 is column 2.
      if (screen.at(c, r).ch == 0) continue;
      line += screen.at(c, r).ch;
      cols.push_back(c);
    }
    const size_t at = line.find(text);
    // An empty text matches at index 0 even in an empty line, where cols has no entry to read.
    if (at != std::u32string::npos && at < cols.size()) {
      *col = cols[at];
      *row = r;
      return true;
    }
  }
  return false;
}

plat::Cell CellOnScreen(const plat::Surface& screen, int col, int row) {
  return screen.Contains(col, row) ? screen.at(col, row) : plat::Cell{};
}

std::string ScreenRegion(const plat::Surface& screen, int col, int row, int cols, int rows) {
  plat::Surface part(cols, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) part.at(c, r) = CellOnScreen(screen, col + c, row + r);
  }
  std::string out;
  const std::string text = part.ToText();
  for (size_t at = 0; at < text.size();) {
    // Relies on ToText ending its last row with a newline too, since end + 1 would wrap to 0 if
    // none were found.
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    // In a line of blanks only, the search gives npos, and adding 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

std::string RoleRegion(const plat::Surface& screen, int col, int row, int cols, int rows) {
  std::string out;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < cols; ++c) {
      const auto role = static_cast<size_t>(CellOnScreen(screen, col + c, row + r).role);
      line += role < sizeof kRoleLetters - 1 ? kRoleLetters[role] : '!';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

::testing::AssertionResult SameScreen(const char* shownExpr, const char* goldenExpr,
                                      const std::string& shown, const std::string& golden) {
  // A raw literal that opens with a line break starts with a newline that is not part of the
  // screen; just that one is dropped.
  const std::string want = golden.starts_with('\n') ? golden.substr(1) : golden;
  if (shown == want) return ::testing::AssertionSuccess();
  const std::vector<std::string> a = Lines(shown);
  const std::vector<std::string> b = Lines(want);
  // Counts the equal lines at the start. If one text is the beginning of the other, the first
  // surplus line is reported, numbered from 1.
  size_t line = 0;
  while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
  return ::testing::AssertionFailure() << shownExpr << " differs from " << goldenExpr
                                       << " from line " << line + 1 << " on. It shows:\n"
                                       << AsLiteral(shown) << "The golden is:\n"
                                       << AsLiteral(want);
}

}  // namespace desk_ui
