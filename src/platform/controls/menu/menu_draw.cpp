// Layout and drawing of a menu level: a box with one row per item.
//
//   ┌───────────────────┐
//   │ ✓ ~Icon           │   check mark: MIA_CHECKED, or the default of a conditional cascade
//   │   ~View         ▸ │   a submenu item shows an arrow
//   │   ~Sort        │▸ │   a conditional cascade: its arrow part opens the submenu
//   ├───────────────────┤   separator
//   └───────────────────┘
#include <algorithm>

#include "controls/box.h"
#include "controls/menu/menu.h"
#include "core/geometry.h"
#include "core/paint_scope.h"
#include "desk_values.h"
#include "display/surface.h"

namespace plat::menu {
namespace {

constexpr int kTextCol = 3;                 // where item texts begin
constexpr char32_t kCheck = U'\u2713';      // ✓
constexpr char32_t kArrow = U'\u25B8';      // ▸
constexpr char32_t kMoreAbove = U'\u25B4';  // ▴
constexpr char32_t kMoreBelow = U'\u25BE';  // ▾
constexpr char32_t kCut = U'\u2026';        // …

// Cells a menu text takes on the screen ("~" not counted).
int MenuTextCells(const std::string& text) {
  static thread_local Surface scratch(1024, 1);
  return DrawMenuText(scratch, 0, 0, text, Role::Menu, scratch.cols());
}

bool IsConditional(HWND sub) {
  return sub != NULLHANDLE && (WinQueryWindowULong(sub, QWL_STYLE) & MS_CONDITIONALCASCADE);
}

void DrawItem(Surface& s, const MenuData& d, const Geometry& g, int index, bool conditionalMenu) {
  const Item& item = d.items[index];
  const int row = 1 + index - d.top;
  if (item.IsSeparator()) {
    for (int c = 1; c < g.cols - 1; ++c) s.Put(c, row, U'\u2500', Role::Menu);
    s.Put(0, row, U'\u251C', Role::Menu);
    s.Put(g.cols - 1, row, U'\u2524', Role::Menu);
    return;
  }
  const bool hilited = index == d.hilite;
  const bool disabled = (item.attr & MIA_DISABLED) != 0;
  const Role role = hilited ? Role::MenuHilite : disabled ? Role::MenuDisabled : Role::Menu;
  for (int c = 1; c < g.cols - 1; ++c) s.Put(c, row, U' ', role);
  const bool isDefault = conditionalMenu && d.defaultId != 0 && item.id == d.defaultId;
  if ((item.attr & MIA_CHECKED) || isDefault) s.Put(1, row, kCheck, role);
  DrawMenuText(s, kTextCol, row, item.text, role, g.textCols);
  // A text too wide for the screen (a long path) is cut; its last cell says so.
  if (MenuTextCells(item.text) > g.textCols) s.Put(kTextCol + g.textCols - 1, row, kCut, role);
  if (item.HasSub()) {
    if (IsConditional(item.sub)) s.Put(ArrowColumn(g), row, U'\u2502', role);
    s.Put(g.cols - 3, row, kArrow, role);
  }
}

}  // namespace

Geometry Measure(const MenuData& d) {
  Geometry g;
  for (const Item& item : d.items) {
    if (!item.IsSeparator()) g.textCols = std::max(g.textCols, MenuTextCells(item.text));
  }
  // Never wider than the screen either: texts are cut.
  g.textCols = std::clamp(g.textCols, 1, std::max(ScreenCols() - kTextCol - 4, 1));
  g.cols = g.textCols + kTextCol + 4;  // text, blank, arrow, blank, border
  // Never taller than the screen: the rest scrolls into view.
  g.rows =
      std::min(std::max<int>(static_cast<int>(d.items.size()), 1) + 2, std::max(WorkRows(), 3));
  return g;
}

int ArrowColumn(const Geometry& g) { return g.cols - 4; }

scroll::Extent BarExtent(const MenuData& d, const Geometry& g) {
  return {static_cast<int64_t>(d.items.size()), VisibleRows(g), d.top};
}

int ItemAt(const MenuData& d, const Geometry& g, int col, int row) {
  if (col < 1 || col >= g.cols - 1 || row < 1 || row >= g.rows - 1) return -1;
  int index = row - 1 + d.top;
  if (index >= static_cast<int>(d.items.size()) || d.items[index].IsSeparator()) return -1;
  return index;
}

void ShowItem(HWND hwnd, int index) {
  MenuData* d = Data(hwnd);
  if (d == nullptr || index < 0) return;
  const int visible = std::max(1, VisibleRows(Measure(*d)));
  int top = d->top;
  if (index < top) top = index;
  if (index >= top + visible) top = index - visible + 1;
  if (top != d->top) {
    d->top = top;
    WinInvalidateRect(hwnd, nullptr, FALSE);
  }
}

void Scroll(HWND hwnd, int lines) {
  MenuData* d = Data(hwnd);
  if (d == nullptr) return;
  const int visible = std::max(1, VisibleRows(Measure(*d)));
  const int last = std::max(0, static_cast<int>(d->items.size()) - visible);
  const int top = std::clamp(d->top + lines, 0, last);
  if (top != d->top) {
    d->top = top;
    WinInvalidateRect(hwnd, nullptr, FALSE);
  }
}

void Paint(HWND hwnd) {
  PaintScope ps(hwnd);
  if (!ps.ok()) return;
  MenuData* d = Data(hwnd);
  Surface& s = ps.surface();
  s.Fill(Cell{U' ', Role::Menu, kAttrNone});
  if (d == nullptr || s.cols() < 2 || s.rows() < 2) return;
  DrawBox(s, Role::Menu);
  Geometry g = Measure(*d);
  g.cols = s.cols();  // drawn to the window as it is
  g.textCols = std::max(1, g.cols - kTextCol - 4);
  const bool conditional = (WinQueryWindowULong(hwnd, QWL_STYLE) & MS_CONDITIONALCASCADE) != 0;
  const int count = static_cast<int>(d->items.size());
  for (int i = d->top; i < count && 1 + i - d->top < s.rows() - 1; ++i) {
    DrawItem(s, *d, g, i, conditional);
  }
  // Arrows in the borders say that there is more above or below.
  if (d->top > 0) s.Put(s.cols() / 2, 0, kMoreAbove, Role::Menu);
  if (d->top + s.rows() - 2 < count) s.Put(s.cols() / 2, s.rows() - 1, kMoreBelow, Role::Menu);
  // ... and the right border becomes a scroll bar that shows where.
  g.rows = s.rows();
  if (const scroll::Extent e = BarExtent(*d, g); scroll::Needed(e))
    scroll::DrawBar(s, s.cols() - 1, 1, VisibleRows(g), true, e, Role::Menu);
}

void PlaceWindow(HWND hwnd, const CellRect& r) {
  HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  LONG x = 0, y = 0, cx = 0, cy = 0;
  if (parent == NULLHANDLE || parent == HWND_DESKTOP) {
    // The desktop's cells are the screen's.
    CellRectToPixels(ScreenRows(), r, &x, &y, &cx, &cy);
  } else {
    const CellRect pr = WindowScreenCells(parent);
    CellRect inParent = r;
    inParent.col -= pr.col;
    inParent.row -= pr.row;
    CellRectToPixels(pr.rows, inParent, &x, &y, &cx, &cy);
  }
  WinSetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

CellRect Constrain(CellRect r, bool horizontal, bool vertical) {
  if (horizontal) {
    if (r.col + r.cols > ScreenCols()) r.col = ScreenCols() - r.cols;
    if (r.col < 0) r.col = 0;
  }
  if (vertical) {
    if (r.row + r.rows > WorkRows()) r.row = WorkRows() - r.rows;  // above the hint row
    if (r.row < 0) r.row = 0;
  }
  return r;
}

}  // namespace plat::menu
