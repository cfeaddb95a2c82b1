// What the container's files call of each other besides the store and the layout: the window's
// state, its repaint and its notices to the owner.
#include "controls/container/container.h"
#include "core/control_class.h"

namespace plat::cnr {

CnrData* Data(HWND hwnd) { return GetControl<CnrData>(hwnd); }

void Redraw(CnrData& d) { WinInvalidateRect(d.hwnd, nullptr, FALSE); }

MRESULT Notify(HWND hwnd, USHORT code, PVOID data) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (!owner) owner = WinQueryWindow(hwnd, QW_PARENT);
  const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMP(data));
}

}  // namespace plat::cnr
