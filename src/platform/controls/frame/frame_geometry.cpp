// Where the parts of a frame lie, and the rectangles the frame chooses for itself: cascading
// first positions, minimized bars, rectangles sized by an edge. All in cells; the conversion to
// the API's desktop pixels is the platform's one (CellRectToPixels).
#include <algorithm>

#include "controls/frame/frame.h"

namespace plat::frame {

Layout ComputeLayout(ULONG flags, State state, int cols, int rows) {
  Layout l;
  l.cols = std::max(0, cols);
  l.rows = std::max(0, rows);
  l.title = (flags & FCF_TITLEBAR) != 0 && l.rows > 0;
  // A minimized frame is its title bar alone.
  l.border = (flags & (FCF_SIZEBORDER | FCF_BORDER | FCF_DLGBORDER)) != 0 &&
             state != State::Minimized && l.rows >= 2 && l.cols >= 2;
  const int b = l.border ? 1 : 0;
  const int top = l.title ? 1 : b;
  l.client.col = b;
  l.client.row = top;
  l.client.cols = std::max(0, l.cols - 2 * b);
  l.client.rows = state == State::Minimized ? 0 : std::max(0, l.rows - top - b);

  if (!l.title) return l;
  int right = l.cols;
  int left = 0;
  // Buttons only where they leave at least one cell of title between them.
  auto room = [&](int need) { return right - left >= need + 1; };
  if ((flags & FCF_SYSMENU) && room(kButtonCols)) {
    l.sysCol = 0;
    left = kButtonCols;
  }
  if ((flags & FCF_MAXBUTTON) && room(kButtonCols)) {
    right -= kButtonCols;
    l.maxCol = right;
  }
  if ((flags & FCF_MINBUTTON) && room(kButtonCols)) {
    right -= kButtonCols;
    l.minCol = right;
  }
  // One blank on each side of the title text.
  l.titleCol = left + 1;
  l.titleCols = std::max(0, right - 1 - l.titleCol);
  return l;
}

Hit HitTest(const Layout& l, State state, int col, int row) {
  if (col < 0 || row < 0 || col >= l.cols || row >= l.rows) return Hit::None;
  auto on = [&](int start) { return start >= 0 && col >= start && col < start + kButtonCols; };
  if (l.title && row == 0) {
    if (on(l.sysCol)) return Hit::SysMenu;
    if (on(l.minCol)) return Hit::MinButton;
    if (on(l.maxCol)) return Hit::MaxButton;
    return Hit::Title;
  }
  if (l.client.Contains(col, row)) return Hit::Inside;
  if (!l.border || state == State::Minimized) return Hit::None;
  const bool bottom = row == l.rows - 1;
  if (bottom && col == 0) return Hit::BottomLeft;
  if (bottom && col == l.cols - 1) return Hit::BottomRight;
  if (bottom) return Hit::Bottom;
  if (col == 0) return Hit::Left;
  if (col == l.cols - 1) return Hit::Right;
  return Hit::None;
}

namespace {

BOOL SetFramePos(HWND frame, const CellRect& r, ULONG fl) {
  LONG x, y, cx, cy;
  CellRectToPixels(ScreenRows(), r, &x, &y, &cx, &cy);
  return WinSetWindowPos(frame, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE | fl);
}

}  // namespace

// WM_ADJUSTWINDOWPOS takes a plain move or size of a normal frame for its own rectangle, so the
// frame's own choices skip it.
BOOL PlaceFrame(HWND frame, const CellRect& r) { return SetFramePos(frame, r, 0); }
BOOL ShowFrameAt(HWND frame, const CellRect& r) { return SetFramePos(frame, r, SWP_NOADJUST); }

CellRect CascadeRect(int index, int screenCols, int screenRows, int workRows, int* next) {
  CellRect r;
  // A good share of the desktop, but never less than a usable frame: on a screen smaller than
  // that the frame is drawn clipped until the screen grows, rather than made unusable for good.
  // The share is of the whole screen, the hint row's too, so that a frame is as large whether
  // or not the row shows (3/4 of the screen always leaves that row free).
  r.cols = std::max(kMinCols, screenCols * 3 / 4);
  r.rows = std::max(kMinRows, screenRows * 3 / 4);
  // Each frame one title bar lower and two columns further right than the one before.
  r.col = 2 * index;
  r.row = index;
  if (index > 0 && (r.col + r.cols > screenCols || r.row + r.rows > workRows)) {
    index = 0;
    r.col = 0;
    r.row = 0;
  }
  *next = index + 1;
  return r;
}

CellRect MinimizedRect(int slot, int screenCols, int screenRows) {
  const int perRow = std::max(1, screenCols / kMinimizedCols);
  CellRect r;
  r.cols = kMinimizedCols;
  r.rows = 1;
  r.col = (slot % perRow) * kMinimizedCols;
  r.row = std::max(0, screenRows - 1 - slot / perRow);
  return r;
}

CellRect FitOnScreen(const CellRect& own, int screenCols, int screenRows) {
  CellRect r = own;
  r.cols = std::max(std::min(own.cols, screenCols), std::min(own.cols, kMinCols));
  r.rows = std::max(std::min(own.rows, screenRows), std::min(own.rows, kMinRows));
  return KeepOnScreen(r, screenCols, screenRows);
}

CellRect ResizeByEdge(const CellRect& start, Hit edge, int dc, int dr) {
  CellRect r = start;
  const bool left = edge == Hit::Left || edge == Hit::BottomLeft;
  const bool right = edge == Hit::Right || edge == Hit::BottomRight;
  const bool bottom = edge == Hit::Bottom || edge == Hit::BottomLeft || edge == Hit::BottomRight;
  if (left) {
    // The right edge stays where it is.
    r.cols = std::max(kMinCols, start.cols - dc);
    r.col = start.col + start.cols - r.cols;
  }
  if (right) r.cols = std::max(kMinCols, start.cols + dc);
  if (bottom) r.rows = std::max(kMinRows, start.rows + dr);
  return r;
}

}  // namespace plat::frame
