// The system menu: a WC_MENU popup of MIS_SYSCOMMAND items, so a chosen item comes back to the
// frame as WM_SYSCOMMAND with the item's SC_ value. Made on first use as a child of the frame
// (FID_SYSMENU), kept for the frame's life; items that do not apply are disabled each time it
// opens.
#include "controls/frame/frame.h"

namespace plat::frame {
namespace {

struct SysItem {
  USHORT id;  // 0: a separator
  const char* text;
};

constexpr SysItem kSysItems[] = {
    {SC_RESTORE, "~Restore"},
    {SC_MOVE, "~Move"},
    {SC_SIZE, "~Size"},
    {SC_MINIMIZE, "Mi~nimize"},
    {SC_MAXIMIZE, "Ma~ximize"},
    {0, nullptr},
    {SC_CLOSE, "~Close"},
    {0, nullptr},
    {SC_TASKMANAGER, "~Window list"},
};

HWND CreateSystemMenu(HWND frame) {
  const HWND menu = WinCreateWindow(frame, WC_MENU, nullptr, 0, 0, 0, 0, 0, frame, HWND_TOP,
                                    FID_SYSMENU, nullptr, nullptr);
  if (menu == NULLHANDLE) return NULLHANDLE;
  for (const SysItem& it : kSysItems) {
    MENUITEM mi{};
    mi.iPosition = MIT_END;
    mi.afStyle = it.id != 0 ? MIS_TEXT | MIS_SYSCOMMAND : MIS_SEPARATOR;
    mi.id = it.id;
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(const_cast<char*>(it.text)));
  }
  return menu;
}

bool Applies(const FrameData& d, USHORT id) {
  switch (id) {
    case SC_RESTORE:
      return d.state != State::Normal;
    case SC_MOVE:
      return d.state == State::Normal;
    case SC_SIZE:
      return d.state == State::Normal && (d.flags & FCF_SIZEBORDER) != 0;
    case SC_MINIMIZE:
      return d.state != State::Minimized && (d.flags & FCF_MINBUTTON) != 0;
    case SC_MAXIMIZE:
      return d.state != State::Maximized && (d.flags & FCF_MAXBUTTON) != 0;
    default:
      return true;
  }
}

// Disables what does not apply now; answers the first item that does.
USHORT UpdateItems(HWND menu, const FrameData& d) {
  USHORT first = 0;
  for (const SysItem& it : kSysItems) {
    if (it.id == 0) continue;
    const bool on = Applies(d, it.id);
    if (on && first == 0) first = it.id;
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(it.id, FALSE),
               MPFROM2SHORT(MIA_DISABLED, on ? 0 : MIA_DISABLED));
  }
  return first;
}

}  // namespace

void OpenSystemMenu(HWND frame, bool byKeyboard) {
  FrameData* d = Data(frame);
  if (!d || !(d->flags & FCF_SYSMENU)) return;
  if (d->sysMenu == NULLHANDLE || !WinIsWindow(WinQueryAnchorBlock(frame), d->sysMenu))
    d->sysMenu = CreateSystemMenu(frame);
  if (d->sysMenu == NULLHANDLE) return;
  RememberFocus(frame);
  const USHORT first = UpdateItems(d->sysMenu, *d);
  // Just below the system-menu button.
  LONG x = 0, y = 0;
  CellToPixel(frame, 0, 1, &x, &y);
  ULONG fs = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD;
  if (byKeyboard && first != 0) fs |= PU_SELECTITEM;
  WinPopupMenu(frame, frame, d->sysMenu, x, y, first, fs);
}

void DestroySystemMenu(HWND frame) {
  // The menu is a child of the frame and goes with it; only the handle is forgotten here.
  if (FrameData* d = Data(frame)) d->sysMenu = NULLHANDLE;
}

}  // namespace plat::frame
