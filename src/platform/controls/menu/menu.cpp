// The menu control's window procedure and its API entry points: WinLoadMenu (a new menu from a
// template of the program's resources) and WinPopupMenu.
#include "controls/menu/menu.h"

#include <cstring>

#include "controls/controls.h"
#include "core/control_class.h"
#include "core/geometry.h"
#include "core/hints.h"
#include "core/last_error.h"
#include "core/paint_scope.h"
#include "core/private_messages.h"
#include "desk_values.h"
#include "resources/runtime/resource_table.h"

namespace plat::menu {
namespace {

// WinPopupMenu's request (kMsgPopup), sent to the menu so that it runs on the menu's own thread.
struct PopupArgs {
  HWND owner;
  int col;
  int row;
  LONG idItem;
  ULONG fs;
};

// The button test is a range over message numbers, so it takes in the down, up and double-click
// messages of all three buttons.
bool IsMouseMessage(ULONG msg) {
  return msg == WM_MOUSEMOVE || msg == WM_MOUSEWHEEL ||
         (msg >= WM_BUTTON1DOWN && msg <= WM_BUTTON3DBLCLK);
}

void DestroyAdoptedSubmenus(HWND hwnd) {
  MenuData* d = Data(hwnd);
  if (d == nullptr) return;
  std::vector<HWND> subs;
  for (const Item& item : d->items) {
    // Children go with this window anyway; submenus made elsewhere and inserted here are ours
    // to destroy.
    if (item.sub != NULLHANDLE && WinQueryWindow(item.sub, QW_PARENT) != hwnd) {
      subs.push_back(item.sub);
    }
  }
  // The handles are gathered first because destroying a window sends messages, and the code they
  // run may change the items.
  for (HWND sub : subs) DestroySubmenu(sub);
}

MRESULT EXPENTRY MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      SetControlData(hwnd, std::make_unique<MenuData>());
      SetOverlay(hwnd, true);
      return MRFROMLONG(FALSE);
    case WM_DESTROY:
      // Winds up the menu if it is still open, before the submenus inserted from elsewhere are
      // destroyed.
      OnDestroy(hwnd);
      DestroyAdoptedSubmenus(hwnd);
      return MRFROMLONG(0);
    case WM_PAINT:
      Paint(hwnd);
      return MRFROMLONG(0);
    case WM_CHAR:
      OnChar(hwnd, mp1, mp2);
      // TRUE even for a key the menu has no use for, so that none travels on to the owner through
      // WinDefWindowProc.
      return MRFROMLONG(TRUE);
    case WM_SETFOCUS:
      // mp2 is FALSE when the focus leaves, and mp1 then names the window that gets it.
      if (!SHORT1FROMMP(mp2)) OnFocusLost(hwnd, HWNDFROMMP(mp1));
      return MRFROMLONG(0);
    case WM_TERMSIZE:
      FollowScreenSize(hwnd);
      return MRFROMLONG(0);
    case kMsgPopup: {
      // Points into the sender's stack, so this message must be sent, never posted.
      const auto* a = static_cast<const PopupArgs*>(PVOIDFROMMP(mp1));
      return MRFROMLONG(Popup(hwnd, a->owner, a->col, a->row, a->idItem, a->fs));
    }
    default:
      break;
  }
  if (IsMouseMessage(msg)) {
    OnMouse(hwnd, msg, mp1, mp2);
    return MRFROMLONG(TRUE);
  }
  bool handled = false;
  // The flag decides, not the result, since 0 can be a proper answer to an MM_* message.
  MRESULT r = ItemMessage(hwnd, msg, mp1, mp2, &handled);
  if (handled) return r;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// WinPopupMenu asks this first, because kMsgPopup carries a raw pointer that only a menu's window
// procedure knows how to read.
bool IsMenuWindow(HWND hwnd) {
  if (!WinIsWindow(NULLHANDLE, hwnd)) return false;
  char name[16] = {};
  WinQueryClassName(hwnd, sizeof name, name);
  return std::strcmp(name, WC_MENU) == 0;
}

// Fills a new menu window from a template, submenus included.
bool Build(HWND menu, const resources::MenuItemDef* defs, size_t count) {
  MenuData* d = Data(menu);
  if (d == nullptr) {
    SetLastError(PMERR_INVALID_HWND);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const resources::MenuItemDef& def = defs[i];
    Item item;
    item.text = def.text;
    item.id = def.id;
    item.style = def.style;
    item.attr = def.attr;
    // Submenus are filled depth first: for the items Open and Sort (Name, Size), Open is added,
    // then a window for Sort is made and given Name and Size, and only then is Sort added.
    if (def.style & MIS_SUBMENU) {
      item.sub = CreateSubmenu(menu, def.id);
      // On failure the new submenu is not among the items yet, but it is a child of this menu, so
      // it goes when WinLoadMenu destroys the top one.
      if (item.sub == NULLHANDLE || !Build(item.sub, def.items, def.count)) return false;
      d = Data(menu);  // creating a window may run code that looks the menu up again
    }
    d->items.push_back(std::move(item));
  }
  return true;
}

// A point in `hwnd`'s pixel coordinates as a screen cell.
void ScreenCellOf(HWND hwnd, LONG x, LONG y, int* col, int* row) {
  if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP) {
    PixelToCellIn(ScreenRows(), x, y, col, row);
    return;
  }
  PixelToCell(hwnd, x, y, col, row);
  // The cell so far counts from the window's own corner: cell (3, 2) in a window at (10, 5) is
  // screen cell (13, 7).
  const CellRect r = WindowScreenCells(hwnd);
  *col += r.col;
  *row += r.row;
}

}  // namespace
}  // namespace plat::menu

namespace plat {
namespace {
constexpr hints::Hint kMenuHints[] = {
    {"Enter", "Choose", VK_NEWLINE},
    {"Esc", "Close", VK_ESC},
    {"Down", "Next", VK_DOWN},
    {"Up", "Previous", VK_UP},
};
}  // namespace

void RegisterMenuClass() {
  RegisterSystemClass(WC_MENU, menu::MenuWndProc, CS_SAVEBITS, sizeof(void*));
  hints::SetClassHints(WC_MENU, kMenuHints);
}
}  // namespace plat

using plat::SetLastError;

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
  if (plat::FailpointHit("WinLoadMenu")) return NULLHANDLE;
  const plat::resources::MenuDef* def = plat::resources::FindMenu(hmod, idMenu);
  if (def == nullptr) {
    SetLastError(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  // Without a frame the desktop is the parent, while the owner passed below stays NULLHANDLE.
  const HWND parent = hwndFrame != NULLHANDLE ? hwndFrame : HWND_DESKTOP;
  HWND menu = WinCreateWindow(parent, WC_MENU, nullptr, 0, 0, 0, 0, 0, hwndFrame, HWND_TOP,
                              FID_MENU, nullptr, nullptr);
  if (menu == NULLHANDLE) return NULLHANDLE;
  if (!plat::menu::Build(menu, def->items, def->count)) {
    // Read before the destruction, which may set an error of its own, and put back after it, so
    // that the caller learns why the build failed.
    const ERRORID why = WinGetLastError(WinQueryAnchorBlock(menu));
    WinDestroyWindow(menu);
    SetLastError(why);
    return NULLHANDLE;
  }
  return menu;
}

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs) {
  if (plat::FailpointHit("WinPopupMenu")) return FALSE;
  if (!plat::menu::IsMenuWindow(hwndMenu) ||
      (hwndOwner != NULLHANDLE && !WinIsWindow(NULLHANDLE, hwndOwner))) {
    SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  // Without an owner the menu's own owner gets its messages.
  const HWND owner = hwndOwner != NULLHANDLE ? hwndOwner : WinQueryWindow(hwndMenu, QW_OWNER);
  plat::menu::PopupArgs args{owner, 0, 0, idItem, fs};
  plat::menu::ScreenCellOf(hwndParent, x, y, &args.col, &args.row);
  // The send returns only after the menu's thread has handled the request, which keeps args alive
  // for as long as it is read.
  return LONGFROMMR(WinSendMsg(hwndMenu, plat::kMsgPopup, MPFROMP(&args), MPVOID)) != 0 ? TRUE
                                                                                        : FALSE;
}
