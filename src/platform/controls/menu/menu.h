// The menu control (WC_MENU): popup menus and their submenus. Shared among the control's own
// sources only.
//
// Every menu level is a window of class WC_MENU with a MenuData. A submenu is a menu window too,
// a child and owned window of the menu whose item leads to it, identified by that item's id.
//
// Ownership: a MenuData belongs to its window's thread and is touched only there (messages from
// other threads arrive as sends, served on that thread). The popped-up menu (the root of an
// open menu) also holds the Session; the submenus that are open take part in it through
// MenuData::root.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/scrollbar/scrollbar.h"
#include "core/control_class.h"
#include "desk_values.h"
#include "pmapi.h"

namespace plat::menu {

struct Item {
  std::string text;  // exactly as given; "~" marks the mnemonic, "~~" is a tilde
  USHORT id = 0;
  USHORT style = MIS_TEXT;
  USHORT attr = 0;
  HWND sub = NULLHANDLE;  // the submenu window (MIS_SUBMENU)
  ULONG hItem = 0;

  bool IsSeparator() const { return (style & MIS_SEPARATOR) != 0; }
  bool HasSub() const { return (style & MIS_SUBMENU) != 0 && sub != NULLHANDLE; }
};

// The state of one open menu, kept by its root (the menu given to WinPopupMenu).
struct Session {
  HWND owner = NULLHANDLE;      // gets WM_MENUEND and the command
  HWND prevFocus = NULLHANDLE;  // gets the focus back at the end
  ULONG fs = 0;                 // PU_* flags
  std::vector<HWND> levels;     // the open levels, the root first
  bool buttonDown = false;      // a button went down inside the menu since it opened
  // A level's scroll bar thumb being dragged: the level, and how far from the thumb's start
  // it was grabbed (-1: no drag).
  int dragLevel = -1;
  int dragGrab = 0;
};

struct MenuData : ControlData {
  std::vector<Item> items;
  USHORT defaultId = 0;              // MM_SETDEFAULTITEMID (used by conditional cascades)
  int hilite = -1;                   // the highlighted item's index, -1 for none
  int top = 0;                       // the first item shown: a level taller than the screen scrolls
  HWND root = NULLHANDLE;            // while this level is open: the session's root
  std::unique_ptr<Session> session;  // only on the root while the menu is open
};

// The menu data of a WC_MENU window of the calling thread, or nullptr.
MenuData* Data(HWND hwnd);

// ---------------------------------------------------------------- items (menu_items.cpp)
// The item with this id in `hwnd`'s menu, or with `search` in its submenus too. *owner
// receives the menu window that holds it.
Item* FindItem(HWND hwnd, USHORT id, bool search, HWND* owner = nullptr, int* index = nullptr);
// The first character after a single "~" (lower-cased if ASCII), or 0.
char32_t MnemonicOf(const std::string& text);
// Handles the MM_* messages; *handled is false for any other message.
MRESULT ItemMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);
// Destroys a submenu window that this menu owns (with the item, or with the menu).
void DestroySubmenu(HWND sub);
// A new, empty, invisible submenu window under `menu` with this id.
HWND CreateSubmenu(HWND menu, USHORT id);

// ---------------------------------------------------------------- drawing (menu_draw.cpp)
struct Geometry {
  int cols = 0;  // the whole box, borders included
  int rows = 0;
  int textCols = 0;  // cells of the widest text
};
Geometry Measure(const MenuData& d);
// The cell column (in the box) where the arrow part of a submenu item begins.
int ArrowColumn(const Geometry& g);
// Rows of items a level of this geometry shows at once.
inline int VisibleRows(const Geometry& g) { return g.rows - 2; }
// What a level's scroll bar (its right border, when it holds more items than fit) shows.
scroll::Extent BarExtent(const MenuData& d, const Geometry& g);
// The item index at a box-relative cell, or -1 (border, separator, outside).
int ItemAt(const MenuData& d, const Geometry& g, int col, int row);
// Scrolls the level (if it must) so that item `index` is shown.
void ShowItem(HWND hwnd, int index);
// Scrolls the level by `lines` items (positive: towards the end).
void Scroll(HWND hwnd, int lines);
void Paint(HWND hwnd);
// Puts a window at a rectangle of screen cells.
void PlaceWindow(HWND hwnd, const CellRect& rect);
// Keeps a box of this size at (col, row) inside the screen (horizontally and/or vertically).
CellRect Constrain(CellRect r, bool horizontal, bool vertical);

// ---------------------------------------------------------------- the open menu (menu_session.cpp)
// Opens `menu` at screen cell (col, row), its top-left corner there. FALSE if it cannot.
BOOL Popup(HWND menu, HWND owner, int col, int row, LONG idItem, ULONG fs);
// Input to any level of an open menu.
void OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2);
void OnMouse(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void OnFocusLost(HWND hwnd, HWND newFocus);
// Ends the open menu that `hwnd` is part of, with no command (MM_ENDMENUMODE).
void Cancel(HWND hwnd);
// Cleans up when a menu window is destroyed while open.
void OnDestroy(HWND hwnd);
// An item of an open level went away: closes the levels from `sub` down, without messages.
void ForgetLevel(HWND sub);
// A level's items changed while it is shown: fits its window to them (and to the screen).
void Refit(HWND hwnd);
// WM_TERMSIZE: an open level is fitted to the new screen (never taller than it, moved onto it),
// its highlight kept in view.
void FollowScreenSize(HWND hwnd);

}  // namespace plat::menu
