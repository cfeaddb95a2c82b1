// Geometry: where windows lie in desktop pixels and in screen cells, and the conversions between
// the API's pixels (origin lower left, y up) and the screen's cells (row 0 at the top).
#include <algorithm>
#include <cstdint>

#include "core/core.h"
#include "display/display.h"

namespace plat::core {
namespace {

// C++ division truncates toward zero, which would put pixel -1 in cell 0. For negatives this
// rounds away from zero: with b = 8, -1 and -8 both give -1, and -9 gives -2. The divisor must be
// positive.
LONG FloorDiv(LONG a, LONG b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A pixel count that does not fit a LONG is the nearest that does: cells far off any screen
// (a hostile position, say) never wrap around to the other side.
LONG Saturated(int64_t pixels) {
  // The clamp must see the full 64-bit value, so callers widen before they multiply; narrowing
  // first would already have wrapped.
  return static_cast<LONG>(std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX));
}

}  // namespace

ScreenSize CurrentScreen() { return ScreenSize{display::Cols(), display::Rows()}; }

void AbsoluteOrigin(Desktop& d, const Window& w, LONG* x, LONG* y) {
  LONG ax = 0, ay = 0;
  // Each window's position is relative to its parent, so the offsets add up to the root, which
  // itself gives 0, 0. A parent that is not found ends the walk with the sum so far. The caller
  // holds the desktop lock.
  for (const Window* cur = &w; cur && !IsRoot(cur->hwnd); cur = Find(d, cur->parent)) {
    ax += cur->x;
    ay += cur->y;
  }
  *x = ax;
  *y = ay;
}

CellRect ScreenCellsOf(Desktop& d, const Window& w, const ScreenSize& s) {
  if (IsRoot(w.hwnd)) return CellRect{0, 0, s.cols, s.rows};
  LONG ax = 0, ay = 0;
  AbsoluteOrigin(d, w, &ax, &ay);
  return PixelRectToCells(s.rows, ax, ay, w.cx, w.cy);
}

void KeepTopLevelRows(int rowsAdded) {
  if (rowsAdded == 0) return;
  auto d = DesktopState().Lock();
  for (HWND top : d->desktop.children) {
    // Since y counts from the bottom, a taller screen would shift every frame down. Growing from
    // 25 to 30 rows adds 80 pixels: a bottom edge at y 160 becomes 240 and stays in row 14.
    // Children follow, being placed relative to their parent.
    if (Window* w = FindReal(*d, top)) w->y += static_cast<LONG>(rowsAdded) * kCellH;
  }
}

}  // namespace plat::core

namespace plat {

using namespace core;

void PixelToCellIn(int rows, LONG x, LONG y, int* col, int* row) {
  if (col) *col = static_cast<int>(FloorDiv(x, kCellW));
  // With 25 rows, y = 40 lies in the third row from the bottom, which is row 22; y = -1 gives row
  // 25, just past the last.
  if (row) *row = rows - 1 - static_cast<int>(FloorDiv(y, kCellH));
}

void CellToPixelIn(int rows, int col, int row, LONG* x, LONG* y) {
  if (x) *x = Saturated(int64_t{col} * kCellW);
  if (y) *y = Saturated((int64_t{rows} - 1 - row) * kCellH);
}

CellRect PixelRectToCells(int rows, LONG x, LONG y, LONG cx, LONG cy) {
  CellRect r;
  r.cols = static_cast<int>(cx > 0 ? cx / kCellW : 0);
  r.rows = static_cast<int>(cy > 0 ? cy / kCellH : 0);
  int bottomRow = 0;
  PixelToCellIn(rows, x, y, &r.col, &bottomRow);
  // The pixel origin is the bottom edge, but a CellRect starts at its top row. With 25 rows, y =
  // 32 and cy = 80, the bottom row is 22 and the height 5, so the top row is 18.
  r.row = bottomRow - r.rows + 1;
  return r;
}

void CellRectToPixels(int rows, const CellRect& r, LONG* x, LONG* y, LONG* cx, LONG* cy) {
  // The lower-left corner belongs to the last row of the rectangle, not to r.row.
  CellToPixelIn(rows, r.col, r.row + r.rows - 1, x, y);
  if (cx) *cx = Saturated(int64_t{r.cols} * kCellW);
  if (cy) *cy = Saturated(int64_t{r.rows} * kCellH);
}

int ScreenCols() { return display::Cols(); }
int ScreenRows() { return display::Rows(); }
int WorkRows() {
  const int rows = display::Rows();
  return hints::RowShownAt(rows) ? rows - 1 : rows;
}

CellRect KeepOnScreen(CellRect r, int screenCols, int screenRows) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. On
  // 80 columns, a width of 20 at column 70 moves to 60, and a width of 100 goes to 0.
  r.col = std::clamp(r.col, 0, std::max(0, screenCols - r.cols));
  r.row = std::clamp(r.row, 0, std::max(0, screenRows - r.rows));
  return r;
}

CellRect WindowScreenCells(HWND hwnd) {
  const ScreenSize s = CurrentScreen();
  auto d = DesktopState().Lock();
  Window* w = Find(*d, hwnd);
  return w ? ScreenCellsOf(*d, *w, s) : CellRect{};
}

namespace {

// Height in cells of the window, 0 for one that is gone.
int WindowRows(HWND hwnd) {
  const ScreenSize s = CurrentScreen();
  auto d = DesktopState().Lock();
  Window* w = Find(*d, hwnd);
  return w ? ScreenCellsOf(*d, *w, s).rows : 0;
}

}  // namespace

void PixelToCell(HWND hwnd, LONG x, LONG y, int* col, int* row) {
  PixelToCellIn(WindowRows(hwnd), x, y, col, row);
}

void CellToPixel(HWND hwnd, int col, int row, LONG* x, LONG* y) {
  CellToPixelIn(WindowRows(hwnd), col, row, x, y);
}

void MouseCell(HWND hwnd, MPARAM mp1, int* col, int* row) {
  // The halves of mp1 are unsigned 16-bit values; the cast restores the sign, so that a captured
  // mouse just left of the window gives -1 and not 65535.
  PixelToCell(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)),
              col, row);
}

}  // namespace plat

using namespace plat::core;

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  if (!pswp) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  const ScreenSize s = CurrentScreen();
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd);
  if (!w) return FALSE;
  *pswp = SWP{};
  pswp->hwnd = hwnd;
  // The root's size comes from the screen, and its position stays at the zeros set above.
  if (IsRoot(hwnd)) {
    pswp->cx = s.cols * plat::kCellW;
    pswp->cy = s.rows * plat::kCellH;
  } else {
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
  }
  pswp->fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
  if (w->style & WS_MINIMIZED) pswp->fl |= SWP_MINIMIZE;
  if (w->style & WS_MAXIMIZED) pswp->fl |= SWP_MAXIMIZE;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
  SWP swp{};
  if (!prclDest) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  if (!WinQueryWindowPos(hwnd, &swp)) return FALSE;
  *prclDest = RECTL{0, 0, swp.cx, swp.cy};
  return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
  if (plat::FailpointHit("WinMapWindowPoints")) return FALSE;
  if (!prgptl && cwpt > 0) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  LONG fx = 0, fy = 0, tx = 0, ty = 0;
  {
    // Both origins are read under one lock, so they describe the same state of the window tree.
    auto d = DesktopState().Lock();
    // A null handle stands for the desktop, as in the other calls that take one.
    Window* from = Find(*d, hwndFrom ? hwndFrom : HWND_DESKTOP);
    Window* to = Find(*d, hwndTo ? hwndTo : HWND_DESKTOP);
    if (!from || !to) return Fail(PMERR_INVALID_HWND, FALSE);
    AbsoluteOrigin(*d, *from, &fx, &fy);
    AbsoluteOrigin(*d, *to, &tx, &ty);
  }
  for (LONG i = 0; i < cwpt; ++i) {
    prgptl[i].x += fx - tx;
    prgptl[i].y += fy - ty;
  }
  return TRUE;
}

BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl) {
  (void)hwndDesktop;
  if (plat::FailpointHit("WinQueryPointerPos")) return FALSE;
  if (!pptl) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  const ScreenSize s = CurrentScreen();
  auto d = DesktopState().Lock();
  // The first query with no position set puts the pointer at the centre, 320, 200 on an 80 by 25
  // screen, and stores it, so later queries agree even if the screen size changes.
  if (!d->pointerSet) {
    d->pointer = POINTL{s.cols * plat::kCellW / 2, s.rows * plat::kCellH / 2};
    d->pointerSet = true;
  }
  *pptl = d->pointer;
  return TRUE;
}

BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y) {
  (void)hwndDesktop;
  if (plat::FailpointHit("WinSetPointerPos")) return FALSE;
  auto d = DesktopState().Lock();
  d->pointer = POINTL{x, y};
  // Without this flag the next query would replace the position with the centre.
  d->pointerSet = true;
  return TRUE;
}
