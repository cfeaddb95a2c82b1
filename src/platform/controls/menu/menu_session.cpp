// An open menu: popping it up, working it with keys and mouse, and ending it.
//
// The popped-up menu (the root) keeps the focus and the mouse capture for the whole time it is
// open and works every open level from there: keys act on the deepest level, the mouse on the
// level under the pointer. Submenu windows only draw themselves and pass on any input that
// reaches them.
//
// Ending sends WM_MENUEND to the owner, which usually destroys the menu window right there. So
// every path that sends it first copies what it still needs into locals, and after the send
// touches no menu state at all (End), or looks the menu up again (CloseLevels).
#include <optional>

#include "controls/menu/menu.h"
#include "core/geometry.h"
#include "core/input.h"
#include "core/last_error.h"
#include "core/paint_scope.h"
#include "desk_values.h"

namespace plat::menu {
namespace {

struct Choice {
  ULONG msg;  // WM_COMMAND, WM_SYSCOMMAND or WM_HELP
  USHORT id;
  bool mouse;
};

struct Hit {
  bool inside = false;  // over one of the open levels
  int level = -1;
  int index = -1;      // the item, or -1 for the border
  bool arrow = false;  // in the arrow part of the item's row
  int scroll = 0;      // on the top (-1) or bottom (+1) border
  int bar = -1;        // the cell of the level's scroll bar (its right border), or -1
};

// The root and session of the open menu `hwnd` takes part in.
Session* SessionOf(HWND hwnd, HWND* root) {
  MenuData* d = Data(hwnd);
  if (d == nullptr) return nullptr;
  HWND r = d->session ? hwnd : d->root;
  MenuData* rd = Data(r);
  if (rd == nullptr || !rd->session) return nullptr;
  *root = r;
  return rd->session.get();
}

bool IsConditional(HWND sub) {
  return sub != NULLHANDLE && (WinQueryWindowULong(sub, QWL_STYLE) & MS_CONDITIONALCASCADE);
}

bool IsSelectable(const Item& item) {
  return !item.IsSeparator() && !(item.attr & MIA_DISABLED) && !(item.style & MIS_STATIC);
}

ULONG CommandMessage(const Item& item) {
  if (item.style & MIS_SYSCOMMAND) return WM_SYSCOMMAND;
  if (item.style & MIS_HELP) return WM_HELP;
  return WM_COMMAND;
}

// The first item the keyboard can land on, or -1 when none can be chosen.
int FirstItem(const MenuData& d) {
  for (size_t i = 0; i < d.items.size(); ++i) {
    if (IsSelectable(d.items[i])) return static_cast<int>(i);
  }
  return -1;
}

void HideLevel(HWND level) {
  WinShowWindow(level, FALSE);
  if (MenuData* d = Data(level)) {
    d->hilite = -1;
    d->top = 0;
    d->root = NULLHANDLE;
  }
}

// Hides the open levels from `first` on, innermost first.
void HideLevels(const std::vector<HWND>& levels, size_t first) {
  for (size_t k = levels.size(); k-- > first;) HideLevel(levels[k]);
}

bool IsOurs(const Session& s, HWND hwnd) {
  for (HWND level : s.levels) {
    if (level == hwnd) return true;
  }
  return false;
}

bool IsShownWindow(HWND hwnd) { return WinIsWindow(NULLHANDLE, hwnd) && WinIsWindowVisible(hwnd); }

// The top-level window that `hwnd` lies in (hwnd itself for one), or 0.
HWND TopLevelOf(HWND hwnd) {
  if (!WinIsWindow(NULLHANDLE, hwnd)) return NULLHANDLE;
  // Bounded walk: a window tree is never this deep.
  for (int depth = 0; hwnd != NULLHANDLE && depth < 64; ++depth) {
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent == HWND_DESKTOP) return hwnd;
    hwnd = parent;
  }
  return NULLHANDLE;
}

// The window a menu opening now gives the focus back to when it ends: the one that has the focus,
// unless that is a menu. An open menu (this one popped up again, or one the new menu replaces)
// hands on the window it would have given the focus back to; a menu no longer open, none.
HWND FocusToGiveBack() {
  const HWND now = WinQueryFocus(HWND_DESKTOP);
  if (Data(now) == nullptr) return now;
  HWND root = NULLHANDLE;
  const Session* open = SessionOf(now, &root);
  return open != nullptr ? open->prevFocus : NULLHANDLE;
}

// Where the focus goes when the menu ends: the window that had it before, while the user can see
// it; else the owner's top-level window, which hands it on inside; else none, so that keys reach
// the active window. Never a hidden window nor a menu (this one is hidden next), which would
// take every key.
HWND FocusAfter(const Session& s) {
  if (Data(s.prevFocus) == nullptr && IsShownWindow(s.prevFocus)) return s.prevFocus;
  const HWND top = TopLevelOf(s.owner);
  return IsShownWindow(top) ? top : NULLHANDLE;
}

// Gives the focus back (FocusAfter), if the menu still has it (or, for a menu being destroyed,
// if nothing has it any more). A window that contains the menu (a top-level owner) may count
// the focus as already inside it and leave it on the menu, so the focus is let go first in
// that case.
void RestoreFocus(const Session& s, bool orNone) {
  const HWND now = WinQueryFocus(HWND_DESKTOP);
  if (!(IsOurs(s, now) || (orNone && now == NULLHANDLE))) return;
  const HWND to = FocusAfter(s);
  WinSetFocus(HWND_DESKTOP, to);
  if (to != NULLHANDLE && WinQueryFocus(HWND_DESKTOP) != to) {
    WinSetFocus(HWND_DESKTOP, NULLHANDLE);
    WinSetFocus(HWND_DESKTOP, to);
  }
}

// Hides the closed levels (the deepest last in `closed`) and then sends the owner WM_MENUEND for
// each, innermost first. The levels and the owner are the caller's copies: the owner may destroy
// the menu while it handles a WM_MENUEND, so nothing of the menu is read here after the first
// send.
void CloseAndTell(HWND owner, const std::vector<HWND>& closed) {
  std::vector<USHORT> ids;
  for (HWND level : closed) ids.push_back(WinQueryWindowUShort(level, QWS_ID));
  HideLevels(closed, 0);
  for (size_t i = closed.size(); i-- > 0;) {
    WinSendMsg(owner, WM_MENUEND, MPFROM2SHORT(ids[i], 0), MPFROMHWND(closed[i]));
  }
}

// Ends the menu; `choice` is the command to deliver, if any. Touches nothing of the menu after
// the first WM_MENUEND.
void End(HWND root, std::optional<Choice> choice) {
  MenuData* rd = Data(root);
  const std::unique_ptr<Session> s = std::move(rd->session);
  if (WinQueryCapture(HWND_DESKTOP) == root) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
  RestoreFocus(*s, false);
  // From here on only locals: the owner may destroy the menu while handling WM_MENUEND.
  const HWND owner = s->owner;
  CloseAndTell(owner, s->levels);
  if (choice) {
    WinPostMsg(owner, choice->msg, MPFROM2SHORT(choice->id, 0),
               MPFROM2SHORT(CMDSRC_MENU, choice->mouse ? TRUE : FALSE));
  }
}

// Closes the open levels after the first `keep`, deepest first, each with its WM_MENUEND.
// Returns false when the menu is no longer open afterwards (the owner ended or destroyed it).
bool CloseLevels(HWND root, size_t keep) {
  Session* s = Data(root)->session.get();
  if (s->levels.size() <= keep) return true;
  const std::vector<HWND> closed(s->levels.begin() + keep, s->levels.end());
  s->levels.resize(keep);
  CloseAndTell(s->owner, closed);
  MenuData* rd = Data(root);
  return rd != nullptr && rd->session != nullptr;
}

// Opens the submenu of item `index` of the deepest open level, beside that item.
void OpenSub(HWND root, Session& s, int index, bool keyboard) {
  HWND level = s.levels.back();
  MenuData* d = Data(level);
  HWND sub = d->items[index].sub;
  MenuData* sd = Data(sub);
  if (sd == nullptr) return;
  const Geometry g = Measure(*sd);
  const CellRect lr = WindowScreenCells(level);
  CellRect r{lr.col + lr.cols, lr.row + index - d->top, g.cols, g.rows};
  if (r.col + r.cols > ScreenCols()) r.col = lr.col - g.cols;  // no room on the right
  r = Constrain(r, true, true);
  sd->root = root;
  sd->hilite = keyboard ? FirstItem(*sd) : -1;
  SetOverlay(sub, true);
  PlaceWindow(sub, r);
  WinShowWindow(sub, TRUE);
  WinInvalidateRect(sub, nullptr, FALSE);
  s.levels.push_back(sub);
}

void SetHilite(HWND level, int index) {
  MenuData* d = Data(level);
  if (d == nullptr) return;
  ShowItem(level, index);
  if (d->hilite == index) return;
  d->hilite = index;
  WinInvalidateRect(level, nullptr, FALSE);
}

// The user chose item `index` of open level `levelIdx` (the deepest). A conditional cascade
// chooses its default item; a plain submenu item opens its submenu.
void Choose(HWND root, Session& s, size_t levelIdx, int index, bool mouse) {
  if (levelIdx >= s.levels.size()) return;
  MenuData* d = Data(s.levels[levelIdx]);
  // The owner may have changed the items while a submenu's WM_MENUEND was sent.
  if (d == nullptr || index < 0 || index >= static_cast<int>(d->items.size())) return;
  const Item& item = d->items[index];
  if (!IsSelectable(item)) return;
  if (item.HasSub()) {
    MenuData* sd = Data(item.sub);
    if (IsConditional(item.sub) && sd != nullptr && sd->defaultId != 0) {
      for (const Item& def : sd->items) {
        if (def.id == sd->defaultId && !def.IsSeparator()) {
          if (IsSelectable(def) && !def.HasSub()) {
            End(root, Choice{CommandMessage(def), def.id, mouse});
          }
          return;
        }
      }
      return;
    }
    if (s.levels.size() == levelIdx + 1 && sd != nullptr && !sd->items.empty()) {
      OpenSub(root, s, index, !mouse);
    }
    return;
  }
  End(root, Choice{CommandMessage(item), item.id, mouse});
}

// Moves the highlight to the next item that can be chosen, wrapping at either end: separators,
// disabled and static items are passed over. From the highlight, or, with none or `fromEnd`
// (Home, End), from beyond the first item (delta > 0) or the last. Nothing to land on: the
// highlight stays where it is.
void Move(HWND level, int delta, bool fromEnd = false) {
  MenuData* d = Data(level);
  const int n = static_cast<int>(d->items.size());
  if (n == 0) return;
  int i = d->hilite;
  if (i < 0 || fromEnd) i = delta > 0 ? -1 : n;
  for (int step = 0; step < n; ++step) {
    i = ((i + delta) % n + n) % n;
    if (IsSelectable(d->items[i])) {
      SetHilite(level, i);
      return;
    }
  }
}

Hit HitTest(const Session& s, int col, int row) {
  Hit h;
  for (size_t k = s.levels.size(); k-- > 0;) {
    const CellRect r = WindowScreenCells(s.levels[k]);
    if (!r.Contains(col, row)) continue;
    const MenuData* d = Data(s.levels[k]);
    if (d == nullptr) continue;
    Geometry g = Measure(*d);
    g.cols = r.cols;
    h.inside = true;
    h.level = static_cast<int>(k);
    h.index = ItemAt(*d, g, col - r.col, row - r.row);
    h.arrow = col - r.col >= ArrowColumn(g);
    h.scroll = row == r.row ? -1 : row == r.row + r.rows - 1 ? 1 : 0;
    g.rows = r.rows;
    if (col == r.col + r.cols - 1 && h.scroll == 0 && scroll::Needed(BarExtent(*d, g)))
      h.bar = row - r.row - 1;
    return h;
  }
  return h;
}

bool ButtonAllowed(ULONG fs, int button) {
  const ULONG any = PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_MOUSEBUTTON3;
  if ((fs & any) == 0) return button == 1;
  return (button == 1 && (fs & PU_MOUSEBUTTON1)) || (button == 2 && (fs & PU_MOUSEBUTTON2)) ||
         (button == 3 && (fs & PU_MOUSEBUTTON3));
}

void MouseDown(HWND root, Session& s, const Hit& h, int button) {
  if (!h.inside) {
    End(root, std::nullopt);  // a click outside ends the menu with no command
    return;
  }
  if (!ButtonAllowed(s.fs, button)) return;
  s.buttonDown = true;
  if (h.bar >= 0) {
    // The scroll bar: an arrow steps, the trough pages, the thumb is grabbed (the menu holds
    // the capture already); the highlight stays.
    HWND level = s.levels[h.level];
    MenuData* d = Data(level);
    Geometry g = Measure(*d);
    g.rows = WindowScreenCells(level).rows;
    const scroll::Extent e = BarExtent(*d, g);
    const scroll::Part part = scroll::PartAt(e, VisibleRows(g), h.bar);
    if (part == scroll::Part::Thumb) {
      s.dragLevel = h.level;
      s.dragGrab = scroll::GrabOffset(e, VisibleRows(g), h.bar);
    } else {
      Scroll(level, static_cast<int>(scroll::Press(e, part) - d->top));
    }
    return;
  }
  if (h.index < 0) {
    if (h.scroll != 0) Scroll(s.levels[h.level], h.scroll);  // the border arrows scroll
    return;
  }
  HWND level = s.levels[h.level];
  const Item item = Data(level)->items[h.index];
  const bool open = s.levels.size() > static_cast<size_t>(h.level) + 1;
  if (open && !(item.HasSub() && s.levels[h.level + 1] == item.sub)) {
    if (!CloseLevels(root, h.level + 1)) return;
  }
  SetHilite(level, h.index);
  Session& now = *Data(root)->session;
  const bool subOpen = now.levels.size() > static_cast<size_t>(h.level) + 1;
  if (item.HasSub() && !subOpen && IsSelectable(item) && (!IsConditional(item.sub) || h.arrow)) {
    MenuData* sd = Data(item.sub);
    if (sd != nullptr && !sd->items.empty()) OpenSub(root, now, h.index, false);
  }
}

// The pointer moving while a level's thumb is dragged: `row` is a screen row.
void DragBar(Session& s, int row) {
  if (s.dragLevel < 0 || static_cast<size_t>(s.dragLevel) >= s.levels.size()) return;
  HWND level = s.levels[s.dragLevel];
  MenuData* d = Data(level);
  if (d == nullptr) return;
  const CellRect r = WindowScreenCells(level);
  Geometry g = Measure(*d);
  g.rows = r.rows;
  const scroll::Extent e = BarExtent(*d, g);
  const int64_t top = scroll::DragTo(e, VisibleRows(g), s.dragGrab, row - r.row - 1);
  Scroll(level, static_cast<int>(top - d->top));
}

void MouseUp(HWND root, Session& s, const Hit& h, int button) {
  if (button == 1 && s.dragLevel >= 0) {
    s.dragLevel = -1;  // the end of a drag on a scroll bar chooses nothing
    s.buttonDown = false;
    return;
  }
  if (!ButtonAllowed(s.fs, button) || !s.buttonDown) return;
  s.buttonDown = false;
  if (!h.inside || h.index < 0) return;
  const Item& item = Data(s.levels[h.level])->items[h.index];
  if (item.HasSub()) {
    // A plain submenu opened on the press; a conditional cascade's text chooses its default.
    if (IsConditional(item.sub) && !h.arrow) {
      if (s.levels.size() > static_cast<size_t>(h.level) + 1) {
        if (!CloseLevels(root, h.level + 1)) return;
      }
      Session& now = *Data(root)->session;
      Choose(root, now, h.level, h.index, true);
    }
    return;
  }
  if (s.levels.size() > static_cast<size_t>(h.level) + 1) {
    if (!CloseLevels(root, h.level + 1)) return;
  }
  Session& now = *Data(root)->session;
  Choose(root, now, h.level, h.index, true);
}

}  // namespace

BOOL Popup(HWND menu, HWND owner, int col, int row, LONG idItem, ULONG fs) {
  MenuData* d = Data(menu);
  if (d == nullptr || d->root != NULLHANDLE) {
    SetLastError(PMERR_INVALID_HWND);  // not a menu, or a submenu that is open elsewhere
    return FALSE;
  }
  const HWND prevFocus = FocusToGiveBack();  // before an open session of this menu goes
  if (d->session) {
    // Popped up again while open: the old one goes quietly.
    std::unique_ptr<Session> old = std::move(d->session);
    HideLevels(old->levels, 0);
  }
  const Geometry g = Measure(*d);
  CellRect r{col, row, g.cols, g.rows};
  d->hilite = -1;
  d->top = 0;
  if (fs & (PU_POSITIONONITEM | PU_SELECTITEM)) {
    int index = -1;
    if (FindItem(menu, static_cast<USHORT>(idItem), false, nullptr, &index) != nullptr) {
      if (fs & PU_POSITIONONITEM) r.row = row - 1 - index;
      if (fs & PU_SELECTITEM) d->hilite = index;
    }
  }
  r = Constrain(r, (fs & PU_HCONSTRAIN) != 0, (fs & PU_VCONSTRAIN) != 0);

  auto s = std::make_unique<Session>();
  s->owner = owner;
  s->prevFocus = prevFocus;
  s->fs = fs;
  // With a PU_MOUSEBUTTONnDOWN flag the button is already down: its release chooses.
  s->buttonDown = (fs & PU_MOUSEBUTTON3DOWN) != 0;
  s->levels.push_back(menu);
  d->session = std::move(s);

  SetOverlay(menu, true);
  PlaceWindow(menu, r);
  WinShowWindow(menu, TRUE);
  WinInvalidateRect(menu, nullptr, FALSE);
  ShowItem(menu, d->hilite);
  WinSetFocus(HWND_DESKTOP, menu);
  WinSetCapture(HWND_DESKTOP, menu);
  return TRUE;
}

void OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  HWND root = NULLHANDLE;
  Session* s = SessionOf(hwnd, &root);
  if (s == nullptr) return;
  const USHORT kc = CHARMSG_FS(mp1);
  if (kc & KC_KEYUP) return;
  const USHORT vk = (kc & KC_VIRTUALKEY) ? CHARMSG_VKEY(mp1) : 0;
  // Without PU_KEYBOARD only Esc works, so that a keyboard user can always leave the menu.
  if (!(s->fs & PU_KEYBOARD) && vk != VK_ESC) return;
  const size_t deepest = s->levels.size() - 1;
  HWND level = s->levels.back();
  MenuData* d = Data(level);
  switch (vk) {
    case VK_UP:
      Move(level, -1);
      return;
    case VK_DOWN:
      Move(level, +1);
      return;
    case VK_HOME:
      Move(level, +1, true);
      return;
    case VK_END:
      Move(level, -1, true);
      return;
    case VK_ESC:
      if (deepest > 0) {
        CloseLevels(root, deepest);
      } else {
        End(root, std::nullopt);
      }
      return;
    case VK_LEFT:
      if (deepest > 0) CloseLevels(root, deepest);
      return;
    case VK_RIGHT:
      if (d->hilite >= 0 && d->items[d->hilite].HasSub() && IsSelectable(d->items[d->hilite])) {
        MenuData* sd = Data(d->items[d->hilite].sub);
        if (sd != nullptr && !sd->items.empty()) OpenSub(root, *s, d->hilite, true);
      }
      return;
    case VK_ENTER:
    case VK_NEWLINE:
      if (d->hilite >= 0) Choose(root, *s, deepest, d->hilite, false);
      return;
    default:
      break;
  }
  if (!(kc & KC_CHAR)) return;
  char32_t ch = CHARMSG_CHR(mp2);
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  for (size_t i = 0; i < d->items.size(); ++i) {
    if (!d->items[i].IsSeparator() && ch != 0 && MnemonicOf(d->items[i].text) == ch) {
      SetHilite(level, static_cast<int>(i));
      Choose(root, *s, deepest, static_cast<int>(i), false);
      return;
    }
  }
}

void OnMouse(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND root = NULLHANDLE;
  Session* s = SessionOf(hwnd, &root);
  if (s == nullptr) return;
  const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
  const auto y = static_cast<SHORT>(SHORT2FROMMP(mp1));
  int col = 0, row = 0;
  PixelToCell(hwnd, x, y, &col, &row);
  const CellRect wr = WindowScreenCells(hwnd);
  const Hit h = HitTest(*s, wr.col + col, wr.row + row);
  switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
      MouseDown(root, *s, h, 1);
      return;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2DBLCLK:
      MouseDown(root, *s, h, 2);
      return;
    case WM_BUTTON3DOWN:
    case WM_BUTTON3DBLCLK:
      MouseDown(root, *s, h, 3);
      return;
    case WM_BUTTON1UP:
      MouseUp(root, *s, h, 1);
      return;
    case WM_BUTTON2UP:
      MouseUp(root, *s, h, 2);
      return;
    case WM_BUTTON3UP:
      MouseUp(root, *s, h, 3);
      return;
    case WM_MOUSEWHEEL:
      if (h.inside) {
        Scroll(s->levels[h.level], -static_cast<SHORT>(SHORT2FROMMP(mp2)) * kWheelNotchRows);
      }
      return;
    case WM_MOUSEMOVE:
      if (s->dragLevel >= 0) {
        DragBar(*s, wr.row + row);
        return;
      }
      // Hovering moves the highlight within the deepest level only, so that moving towards a
      // submenu never closes it.
      if (h.inside && h.index >= 0 && static_cast<size_t>(h.level) + 1 == s->levels.size()) {
        SetHilite(s->levels[h.level], h.index);
      }
      return;
    default:
      return;
  }
}

void OnFocusLost(HWND hwnd, HWND newFocus) {
  HWND root = NULLHANDLE;
  Session* s = SessionOf(hwnd, &root);
  if (s == nullptr || IsOurs(*s, newFocus)) return;
  End(root, std::nullopt);
}

void Cancel(HWND hwnd) {
  HWND root = NULLHANDLE;
  if (SessionOf(hwnd, &root) != nullptr) End(root, std::nullopt);
}

void OnDestroy(HWND hwnd) {
  MenuData* d = Data(hwnd);
  if (d == nullptr) return;
  if (d->session) {
    // Destroyed while open: give back what the menu had taken, without messages.
    std::unique_ptr<Session> s = std::move(d->session);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    RestoreFocus(*s, true);
    HideLevels(s->levels, 1);
  } else if (d->root != NULLHANDLE) {
    ForgetLevel(hwnd);
  }
}

void ForgetLevel(HWND sub) {
  MenuData* sd = Data(sub);
  if (sd == nullptr || sd->root == NULLHANDLE) return;
  MenuData* rd = Data(sd->root);
  if (rd == nullptr || !rd->session) return;
  std::vector<HWND>& levels = rd->session->levels;
  for (size_t k = 1; k < levels.size(); ++k) {
    if (levels[k] != sub) continue;
    HideLevels(levels, k);
    levels.resize(k);
    return;
  }
}

void Refit(HWND hwnd) {
  MenuData* d = Data(hwnd);
  if (d == nullptr) return;
  Scroll(hwnd, 0);  // fewer items, or more rows, may need less scrolling
  if (!WinIsWindowVisible(hwnd)) return;
  const Geometry g = Measure(*d);
  const CellRect now = WindowScreenCells(hwnd);
  CellRect r = now;
  r.cols = g.cols;
  r.rows = g.rows;
  r = Constrain(r, true, true);
  if (r.col != now.col || r.row != now.row || r.cols != now.cols || r.rows != now.rows)
    PlaceWindow(hwnd, r);
}

void FollowScreenSize(HWND hwnd) {
  Refit(hwnd);
  if (MenuData* d = Data(hwnd)) ShowItem(hwnd, d->hilite);
}

}  // namespace plat::menu
