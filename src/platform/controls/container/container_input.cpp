// Keyboard and mouse of the container, and the notifications they send to the owner.
//
// The cursor follows the view's layout: up and down in lists, details and the tree; left and
// right too in the icon view and in flowed views. With extended selection a plain move selects
// the cursored record alone, Shift extends from the anchor, Ctrl moves without selecting, Space
// selects the cursored record besides the others and Ctrl+Space toggles it. In the tree Right/+
// expands, Left/- collapses or goes to the parent. Printable characters find as you type
// (container_find.cpp).
// Keys the container does not use go to WinDefWindowProc, so the frame sees them.
#include <algorithm>

#include "controls/container/container.h"
#include "core/geometry.h"
#include "core/input.h"
#include "desk_values.h"
#include "display/surface.h"
#include "internal/cells.h"

namespace plat::cnr {

namespace {

bool ExtendSel(const CnrData& d) { return (d.style & (CCS_EXTENDSEL | CCS_MULTIPLESEL)) != 0; }

void SelectOnly(CnrData& d, uint32_t node) {
  ClearSelected(d, node);
  if (node) SetEmphasis(d, node, CRA_SELECTED, true);
}

// Selects the records from the anchor to `node` in the order the view shows them.
void SelectRange(CnrData& d, uint32_t node) {
  const uint32_t anchor = d.anchor ? d.anchor : node;
  int a = RowOf(d, anchor);
  int b = RowOf(d, node);
  if (a < 0 || b < 0) {
    SelectOnly(d, node);
    return;
  }
  if (a > b) std::swap(a, b);
  ClearSelected(d, 0);
  const auto& rows = Rows(d);
  for (int i = a; i <= b; ++i) SetEmphasis(d, rows[static_cast<size_t>(i)], CRA_SELECTED, true);
}

enum class Sel { Follow, Extend, Keep };

void CursorTo(CnrData& d, uint32_t node, Sel sel) {
  if (!node) return;
  SetEmphasis(d, node, CRA_CURSORED, true);
  if (sel == Sel::Extend && ExtendSel(d)) {
    SelectRange(d, node);
  } else if (sel == Sel::Follow || !ExtendSel(d)) {
    if (!(d.style & CCS_MULTIPLESEL)) SelectOnly(d, node);
    d.anchor = node;
  }
  ScrollTo(d, node);
  Redraw(d);
}

uint32_t RowNode(CnrData& d, int row) {
  const auto& rows = Rows(d);
  if (rows.empty()) return 0;
  row = std::clamp(row, 0, static_cast<int>(rows.size()) - 1);
  return rows[static_cast<size_t>(row)];
}

// Icon view: the nearest record in a grid direction from `node`: the least sideways offset
// first, then the least distance along the direction, then the earlier in item order. The grid
// rows are searched outwards from the cursor's and the search ends at the first row that can
// hold no better record, so a move costs the rows it passes (one or two in a filled grid).
struct IconPick {
  uint32_t node = 0;
  long side = 0;
  long along = 0;
};

bool Better(CnrData& d, const IconPick& a, const IconPick& b) {
  if (!b.node) return true;
  if (a.side != b.side) return a.side < b.side;
  if (a.along != b.along) return a.along < b.along;
  return RowOf(d, a.node) < RowOf(d, b.node);  // item order, asked only on a tie
}

void Consider(CnrData& d, uint32_t node, int gy, int dx, int dy, IconPick* best) {
  const IconPlace& from = PlaceOf(d, node);
  for (uint32_t m : IconRows(d)[static_cast<size_t>(gy)]) {
    const IconPlace& n = PlaceOf(d, m);
    const int ex = n.x - from.x;
    const int ey = n.y - from.y;
    const bool ahead =
        (dx > 0 && ex > 0) || (dx < 0 && ex < 0) || (dy > 0 && ey > 0) || (dy < 0 && ey < 0);
    if (m == node || !ahead) continue;
    const IconPick p{m, dx ? std::abs(ey) : std::abs(ex), dx ? std::abs(ex) : std::abs(ey)};
    if (Better(d, p, *best)) *best = p;
  }
}

uint32_t IconNeighbour(CnrData& d, uint32_t node, int dx, int dy) {
  const auto& grid = IconRows(d);
  const int rows = static_cast<int>(grid.size());
  const IconPlace& from = PlaceOf(d, node);
  IconPick best;
  if (dy) {
    // Row by row in the direction; a record straight ahead cannot be beaten by a later row.
    for (int y = from.y + dy; y >= 0 && y < rows && !(best.node && best.side == 0); y += dy) {
      Consider(d, node, y, dx, dy, &best);
    }
    return best.node;
  }
  // Sideways: nothing lies beyond the outermost grid column in use.
  if ((dx > 0 && from.x >= d.icons.maxX) || (dx < 0 && from.x <= d.icons.minX)) return 0;
  for (int off = 0; off <= std::max(from.y, rows - 1 - from.y); ++off) {
    if (from.y - off >= 0 && from.y - off < rows) Consider(d, node, from.y - off, dx, dy, &best);
    if (off && from.y + off < rows) Consider(d, node, from.y + off, dx, dy, &best);
    if (best.node) break;
  }
  return best.node;
}

bool MoveKey(USHORT vk) {
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_PAGEUP:
    case VK_PAGEDOWN:
    case VK_HOME:
    case VK_END:
      return true;
    default:
      return false;
  }
}

// Where a movement key takes the cursor; 0 when it does not move it. *used is false for a key
// that is no movement here.
uint32_t Target(CnrData& d, USHORT vk, bool* used) {
  *used = MoveKey(vk);
  if (!*used) return 0;
  const View v = CurrentView(d);
  const Body b = BodyOf(d);
  uint32_t cur = d.cursor;
  const auto& rows = Rows(d);
  if (!cur) return v == View::Icon ? d.store.FirstChild(Store::kRoot) : RowNode(d, 0);
  if (v == View::Icon) {
    const int page = std::max(1, b.rows / kIconSlotRows);
    switch (vk) {
      case VK_LEFT:
        return IconNeighbour(d, cur, -1, 0);
      case VK_RIGHT:
        return IconNeighbour(d, cur, 1, 0);
      case VK_UP:
        return IconNeighbour(d, cur, 0, -1);
      case VK_DOWN:
        return IconNeighbour(d, cur, 0, 1);
      case VK_HOME:
        return d.store.FirstChild(Store::kRoot);
      case VK_END:
        return d.store.LastChild(Store::kRoot);
      case VK_PAGEUP:
      case VK_PAGEDOWN: {
        uint32_t n = cur;
        for (int i = 0; i < page; ++i) {
          const uint32_t m = IconNeighbour(d, n, 0, vk == VK_PAGEUP ? -1 : 1);
          if (!m) break;
          n = m;
        }
        return n;
      }
      default:
        *used = false;
        return 0;
    }
  }
  const int r = RowOf(d, cur);
  const bool flowed = (v == View::Name || v == View::Text) && Flowed(d.info.flWindowAttr);
  const int page = flowed ? FlowRows(d) : std::max(1, b.rows - 1);
  switch (vk) {
    case VK_UP:
      return RowNode(d, r - 1);
    case VK_DOWN:
      return RowNode(d, r + 1);
    case VK_PAGEUP:
      return RowNode(d, r - page);
    case VK_PAGEDOWN:
      return RowNode(d, r + page);
    case VK_HOME:
      return RowNode(d, 0);
    case VK_END:
      return RowNode(d, static_cast<int>(rows.size()) - 1);
    case VK_LEFT:
    case VK_RIGHT:
      if (flowed) return RowNode(d, r + (vk == VK_LEFT ? -1 : 1) * FlowRows(d));
      break;
    default:
      break;
  }
  *used = false;
  return 0;
}

PRECORDCORE Rec(const CnrData& d, uint32_t node) { return d.store.RecordAt(node); }

void SendEnter(HWND hwnd, uint32_t node, bool key) {
  CnrData* d = Data(hwnd);
  NOTIFYRECORDENTER nre{hwnd, static_cast<ULONG>(key ? TRUE : FALSE), d ? Rec(*d, node) : nullptr};
  Notify(hwnd, CN_ENTER, &nre);
}

// The context menu from the keyboard: the pointer is first moved onto the cursored record's
// row, just past its text and the bracket that source emphasis draws there, so that the owner's
// menu (whose corner is at the pointer) opens beside the record and leaves it in sight.
void KeyboardContextMenu(HWND hwnd) {
  CnrData* d = Data(hwnd);
  if (!d) return;
  const uint32_t node = d->cursor;
  PRECORDCORE rec = Rec(*d, node);
  CellRect r;
  if (node) {
    ScrollTo(*d, node);
    Redraw(*d);
    if (TextRect(*d, node, nullptr, &r)) {
      const int w = std::min(TextCells(TextOf(*d, rec)), r.cols);
      const int start = CurrentView(*d) == View::Icon ? r.col + (r.cols - w) / 2 : r.col;
      const int col = std::max(0, std::min(start + w + 1, BodyOf(*d).col + BodyOf(*d).cols - 1));
      POINTL pt;
      CellToPixel(hwnd, col, r.row, &pt.x, &pt.y);
      pt.x += kCellW / 2;
      pt.y += kCellH / 2;
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
      WinSetPointerPos(HWND_DESKTOP, pt.x, pt.y);
    }
  }
  Notify(hwnd, CN_CONTEXTMENU, rec);
}

// Tree keys: Right/+ expands, Left/- collapses, or goes to the parent.
bool TreeKey(HWND hwnd, CnrData& d, USHORT vk, char32_t ch) {
  const uint32_t cur = d.cursor;
  if (!cur) return false;
  const bool open = (d.store.at(cur).state() & CRA_EXPANDED) != 0;
  const bool kids = d.store.FirstChild(cur) != 0;
  if (vk == VK_RIGHT || ch == U'+') {
    if (kids && !open) {
      SetExpanded(hwnd, cur, true);
    } else if (kids && vk == VK_RIGHT) {
      CursorTo(d, d.store.FirstChild(cur), Sel::Follow);
    }
    return true;
  }
  if (vk == VK_LEFT || ch == U'-') {
    if (kids && open) {
      SetExpanded(hwnd, cur, false);
    } else if (vk == VK_LEFT && d.store.Parent(cur) != Store::kRoot) {
      CursorTo(d, d.store.Parent(cur), Sel::Follow);
    }
    return true;
  }
  return false;
}

// The first row (vertical bar), flowed column or cell of a details pane (`pane` >= 0) shown
// becomes `first`.
void ScrollBarTo(CnrData& d, bool vertical, int pane, int64_t first) {
  (pane >= 0 ? d.paneLeft[pane] : vertical ? d.top : d.left) = static_cast<int>(first);
  ClampScroll(d);
  Redraw(d);
}

scroll::Extent BarExtent(CnrData& d, bool vertical, int pane) {
  if (pane >= 0) return PaneExtent(d, pane);
  return vertical ? VertExtent(d) : HorzExtent(d);
}

// Scrolls a details pane sideways by `by` cells, inside its content.
void ScrollPane(CnrData& d, int pane, int by) {
  d.paneLeft[pane] += by;
  ClampScroll(d);
  Redraw(d);
}

// Button 1 on a scroll bar: an arrow steps, the trough pages, the thumb is grabbed and follows
// the pointer until the button is let go (the container holds the capture meanwhile). The
// cursor and the selection stay as they are, as with the wheel.
void BarPress(HWND hwnd, CnrData& d, const BarPlace& bar) {
  const scroll::Extent e = BarExtent(d, bar.vertical, bar.pane);
  const scroll::Part part = scroll::PartAt(e, bar.cells, bar.cell);
  if (part == scroll::Part::Thumb) {
    d.drag = BarDrag{true, bar.vertical, bar.pane, scroll::GrabOffset(e, bar.cells, bar.cell)};
    WinSetCapture(HWND_DESKTOP, hwnd);
    return;
  }
  ScrollBarTo(d, bar.vertical, bar.pane, scroll::Press(e, part));
}

void EndDrag(HWND hwnd) {
  CnrData* d = Data(hwnd);
  if (!d || !d->drag.active) return;
  d->drag.active = false;
  if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

// Ends a drag of the split bar with the bar at `x` (units of xVertSplitbar).
void EndSplitDrag(HWND hwnd, CnrData& d, LONG x) {
  d.splitDrag.on = false;
  if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
  d.info.xVertSplitbar = x;
  ClampScroll(d);
  Redraw(d);
}

// The pointer moving while a scroll bar's thumb is dragged; false when no such drag is on.
bool OnBarDrag(HWND hwnd, MPARAM mp1) {
  CnrData* d = Data(hwnd);
  if (!d || !d->drag.active) return false;
  if (WinQueryCapture(HWND_DESKTOP) != hwnd) {  // the capture went elsewhere: the drag is over
    d->drag.active = false;
    return false;
  }
  int col = 0, row = 0;
  MouseCell(hwnd, mp1, &col, &row);
  const Body b = BodyOf(*d);
  const bool vertical = d->drag.vertical;
  const int pane = d->drag.pane;
  const scroll::Extent e = BarExtent(*d, vertical, pane);
  int cells = vertical ? b.rows : b.cols;
  int at = vertical ? row - b.row : col - b.col;
  if (pane >= 0) {  // a details pane's bar lies under the pane
    const DetailPane p = LayDetails(*d).panes[pane];
    cells = p.cols;
    at = col - p.col;
  }
  const int64_t first = scroll::DragTo(e, cells, d->drag.grab, at);
  if (first != e.first) ScrollBarTo(*d, vertical, pane, first);
  return true;
}

}  // namespace

void SetExpanded(HWND hwnd, uint32_t node, bool expand) {
  CnrData* d = Data(hwnd);
  if (!d) return;
  Node& n = d->store.at(node);
  if (((n.state() & CRA_EXPANDED) != 0) == expand) return;
  if (expand) {
    n.SetState(CRA_EXPANDED);
  } else {
    n.ClearState(CRA_EXPANDED);
  }
  ++d->layoutVersion;
  if (!expand && d->cursor && !Shown(*d, d->cursor)) {
    SetEmphasis(*d, node, CRA_CURSORED, true);  // the cursor was hidden below: it comes up
  }
  ClampScroll(*d);
  Redraw(*d);
  Notify(hwnd, expand ? CN_EXPANDTREE : CN_COLLAPSETREE, Rec(*d, node));
}

MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  CnrData* d = Data(hwnd);
  const USHORT fs = CHARMSG_FS(mp1);
  if (d && d->splitDrag.on && WinQueryCapture(HWND_DESKTOP) != hwnd) {
    d->splitDrag.on = false;  // the capture went elsewhere: the bar stays where it was left
  }
  if (d && d->splitDrag.on) {
    // While the split bar is dragged, Esc puts it back and ends the drag; other keys wait.
    if (!(fs & KC_KEYUP) && (fs & KC_VIRTUALKEY) && CHARMSG_VKEY(mp1) == VK_ESC) {
      EndSplitDrag(hwnd, *d, d->splitDrag.startX);
    }
    return MRFROMLONG(TRUE);
  }
  // Alt combinations belong to the frame (Alt+F4, Alt+Space, ...); pasted text to text fields.
  if (!d || (fs & (KC_KEYUP | KC_ALT | KC_PASTED)))
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
  const USHORT vk = (fs & KC_VIRTUALKEY) ? CHARMSG_VKEY(mp1) : 0;
  const char32_t ch = (fs & KC_CHAR) ? static_cast<char32_t>(CHARMSG_CHR(mp2)) : 0;
  const bool shift = (fs & KC_SHIFT) != 0;
  const bool ctrl = (fs & KC_CTRL) != 0;
  const View v = CurrentView(*d);

  // Printable characters find as you type; Space (and the tree's + and -) keep their meaning at
  // the start of a search, and are typed within one.
  if (!ctrl && (ch || vk == VK_SPACE)) {
    bool used = false;
    const uint32_t to = FindTyped(*d, ch ? ch : U' ', &used);
    if (used) {
      if (to && to != d->cursor) CursorTo(*d, to, Sel::Follow);
      return MRFROMLONG(TRUE);
    }
  }
  if (vk == VK_BACKSPACE && FindBackspace(*d)) return MRFROMLONG(TRUE);
  EndFind(*d);  // any other key starts a new search

  if (vk == VK_ENTER || vk == VK_NEWLINE) {
    SendEnter(hwnd, d->cursor, true);
    return MRFROMLONG(TRUE);
  }
  if (vk == VK_MENU || (vk == VK_F10 && shift)) {
    KeyboardContextMenu(hwnd);
    return MRFROMLONG(TRUE);
  }
  if (vk == VK_F2) {
    if (d->cursor) OpenEdit(hwnd, d->cursor, nullptr);
    return MRFROMLONG(TRUE);
  }
  if (vk == VK_SPACE || ch == U' ') {
    // Space selects the cursored record and keeps the others (a plain arrow has just selected
    // it alone, and Space after it must not take that back); Ctrl+Space toggles it.
    if (d->cursor) {
      const bool on = !ctrl || !(d->store.at(d->cursor).state() & CRA_SELECTED);
      if (!ExtendSel(*d)) ClearSelected(*d, d->cursor);
      SetEmphasis(*d, d->cursor, CRA_SELECTED, on);
      d->anchor = d->cursor;
      Redraw(*d);
    }
    return MRFROMLONG(TRUE);
  }
  if (v == View::Tree && TreeKey(hwnd, *d, vk, ch)) return MRFROMLONG(TRUE);
  if (v == View::Detail && (vk == VK_LEFT || vk == VK_RIGHT)) {
    // The panes scroll sideways on their own: the arrows move the one that holds the names,
    // with Ctrl+Shift the one beside it (Shift and Ctrl alone keep their meanings elsewhere).
    ScrollPane(*d, ctrl && shift ? 1 : 0, vk == VK_LEFT ? -kPaneStepCols : kPaneStepCols);
    return MRFROMLONG(TRUE);
  }
  if (vk) {
    bool used = false;
    const uint32_t to = Target(*d, vk, &used);
    if (used) {
      if (to) CursorTo(*d, to, shift ? Sel::Extend : ctrl ? Sel::Keep : Sel::Follow);
      return MRFROMLONG(TRUE);
    }
  }
  return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

MRESULT OnButton(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1UP) {
    EndDrag(hwnd);
    CnrData* d = Data(hwnd);
    if (d && d->splitDrag.on) {
      int col = 0, row = 0;
      MouseCell(hwnd, mp1, &col, &row);
      EndSplitDrag(hwnd, *d, ClampSplitCol(*d, col) * kCellW);
    }
    return MRFROMLONG(TRUE);
  }
  if (msg == WM_BUTTON2UP) return MRFROMLONG(TRUE);
  WinSetFocus(HWND_DESKTOP, hwnd);
  CnrData* d = Data(hwnd);
  if (!d) return MRFROMLONG(TRUE);
  EndFind(*d);
  const USHORT kc = SHORT2FROMMP(mp2);
  int col = 0, row = 0;
  MouseCell(hwnd, mp1, &col, &row);
  if (BarPlace bar; BarAt(*d, col, row, &bar)) {
    if (msg != WM_BUTTON2DOWN) BarPress(hwnd, *d, bar);
    return MRFROMLONG(TRUE);  // a bar holds no record: nothing else happens
  }
  const Hit h = HitTest(*d, col, row);
  if (h.part == Part::SplitBar) {
    // Button 1 on the split bar drags it; nothing else is done there.
    if (msg == WM_BUTTON1DOWN && !d->splitDrag.on) {
      d->splitDrag.on = true;
      d->splitDrag.startX = d->info.xVertSplitbar;
      WinSetCapture(HWND_DESKTOP, hwnd);
    }
    return MRFROMLONG(TRUE);
  }
  if (msg == WM_BUTTON2DOWN) {
    Notify(hwnd, CN_CONTEXTMENU, Rec(*d, h.node));
    return MRFROMLONG(TRUE);
  }
  if (msg == WM_BUTTON1DBLCLK) {
    if (h.part == Part::Marker) return MRFROMLONG(TRUE);  // the first click toggled already
    if (h.node) CursorTo(*d, h.node, Sel::Follow);
    SendEnter(hwnd, h.node, false);
    return MRFROMLONG(TRUE);
  }
  if (!h.node) return MRFROMLONG(TRUE);
  if (h.part == Part::Marker) {
    SetExpanded(hwnd, h.node, !(d->store.at(h.node).state() & CRA_EXPANDED));
    return MRFROMLONG(TRUE);
  }
  if (kc & KC_ALT) {
    CursorTo(*d, h.node, Sel::Keep);
    OpenEdit(hwnd, h.node, h.field);
    return MRFROMLONG(TRUE);
  }
  if ((kc & KC_CTRL) && ExtendSel(*d)) {
    SetEmphasis(*d, h.node, CRA_CURSORED, true);
    SetEmphasis(*d, h.node, CRA_SELECTED, !(d->store.at(h.node).state() & CRA_SELECTED));
    d->anchor = h.node;
    Redraw(*d);
    return MRFROMLONG(TRUE);
  }
  CursorTo(*d, h.node, (kc & KC_SHIFT) ? Sel::Extend : Sel::Follow);
  return MRFROMLONG(TRUE);
}

// One notch of the wheel: three rows, or where the view moves by larger pieces, one of them (a
// flowed column, a grid row of icons; with Shift in the details view, kPaneStepCols cells of
// the pane under the pointer, sideways).
MRESULT OnWheel(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  CnrData* d = Data(hwnd);
  if (!d) return MRFROMLONG(FALSE);
  const int notches = static_cast<SHORT>(SHORT2FROMMP(mp2));
  const USHORT kc = SHORT1FROMMP(mp2);
  const View v = CurrentView(*d);
  if (v == View::Detail && (kc & KC_SHIFT)) {
    int col = 0, row = 0;
    MouseCell(hwnd, mp1, &col, &row);
    const DetailLayout lay = LayDetails(*d);
    const int pane = lay.splitCol >= 0 && col > lay.splitCol ? 1 : 0;
    ScrollPane(*d, pane, -notches * kPaneStepCols);  // a notch up (+) scrolls to the left
    return MRFROMLONG(TRUE);
  }
  if ((v == View::Name || v == View::Text) && Flowed(d->info.flWindowAttr)) {
    d->left -= notches;
  } else if (v == View::Icon) {
    d->top -= notches;
  } else {
    d->top -= notches * kWheelNotchRows;
  }
  ClampScroll(*d);
  Redraw(*d);
  return MRFROMLONG(TRUE);
}

// The pointer moves: while the split bar is dragged, the bar follows it (each pane keeps at
// least one cell).
MRESULT OnMouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  if (OnBarDrag(hwnd, mp1)) return MRFROMLONG(TRUE);
  CnrData* d = Data(hwnd);
  if (!d || !d->splitDrag.on) return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
  int col = 0, row = 0;
  MouseCell(hwnd, mp1, &col, &row);
  const LONG x = ClampSplitCol(*d, col) * kCellW;
  if (x != d->info.xVertSplitbar) {
    d->info.xVertSplitbar = x;
    ClampScroll(*d);
    Redraw(*d);
  }
  return MRFROMLONG(TRUE);
}

}  // namespace plat::cnr
