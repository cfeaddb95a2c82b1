// Moving, sizing, z-order and showing: WinSetWindowPos and the calls built on it. The window is
// first asked WM_ADJUSTWINDOWPOS (unless SWP_NOADJUST), so a frame can choose its rectangle for
// SWP_MINIMIZE / SWP_MAXIMIZE / SWP_RESTORE or its first showing; then the change is applied
// under the desktop lock, and WM_SIZE, WM_MOVE and WM_SHOW follow outside it.
#include "core/core.h"
#include "display/display.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

constexpr ULONG kAdjustable =
    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE;

struct Applied {
  bool sized = false;
  bool moved = false;
  bool shown = false;
  bool hidden = false;
  LONG oldCx = 0, oldCy = 0;
  LONG cx = 0, cy = 0;
};

Applied Apply(Desktop& d, Window& w, const SWP& swp) {
  Applied a;
  a.oldCx = w.cx;
  a.oldCy = w.cy;
  if ((swp.fl & SWP_MOVE) && (swp.x != w.x || swp.y != w.y)) {
    w.x = swp.x;
    w.y = swp.y;
    a.moved = true;
  }
  if ((swp.fl & SWP_SIZE) && (swp.cx != w.cx || swp.cy != w.cy)) {
    w.cx = swp.cx < 0 ? 0 : swp.cx;
    w.cy = swp.cy < 0 ? 0 : swp.cy;
    a.sized = true;
  }
  a.cx = w.cx;
  a.cy = w.cy;
  if (swp.fl & SWP_ZORDER) {
    if (Window* parent = Find(d, w.parent)) LinkAt(*parent, w.hwnd, swp.hwndInsertBehind);
    if (w.overlay) w.overlaySeq = ++d.overlayCounter;
  }
  const bool visible = (w.style & WS_VISIBLE) != 0;
  if ((swp.fl & SWP_SHOW) && !visible) {
    w.style |= WS_VISIBLE;
    if (w.overlay) w.overlaySeq = ++d.overlayCounter;
    a.shown = true;
  } else if ((swp.fl & SWP_HIDE) && visible) {
    w.style &= ~WS_VISIBLE;
    a.hidden = true;
  }
  return a;
}

}  // namespace

}  // namespace plat::core

using namespace plat::core;

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  if (plat::FailpointHit("WinSetWindowPos")) return FALSE;
  {
    auto d = DesktopState().Lock();
    if (!FindOrFail(*d, hwnd, Roots::Refused)) return FALSE;
  }
  SWP swp{fl, cy, cx, y, x, hwndInsertBehind, hwnd, 0, 0};
  if ((fl & kAdjustable) && !(fl & SWP_NOADJUST)) {
    SendInternal(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), MPVOID);
  }
  Applied a;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
    if (!w) return FALSE;  // gone while it adjusted
    a = Apply(*d, *w, swp);
  }
  if (a.sized) {
    InvalidateWindow(hwnd, false);
    SendInternal(hwnd, WM_SIZE, MPFROM2SHORT(a.oldCx, a.oldCy), MPFROM2SHORT(a.cx, a.cy));
  }
  if (a.moved) SendInternal(hwnd, WM_MOVE, MPVOID, MPVOID);
  if (a.shown) {
    InvalidateWindow(hwnd, true);
    SendInternal(hwnd, WM_SHOW, MPFROMSHORT(TRUE), MPVOID);
  }
  if (a.hidden) SendInternal(hwnd, WM_SHOW, MPFROMSHORT(FALSE), MPVOID);
  if (swp.fl & SWP_ACTIVATE) {
    HWND top = NULLHANDLE;
    {
      auto d = DesktopState().Lock();
      top = TopLevelOf(*d, hwnd);
    }
    if (top != NULLHANDLE) Activate(top, NULLHANDLE, true);
  }
  plat::display::MarkDirty();
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
  auto d = DesktopState().Lock();
  Window* w = FindOrFail(*d, hwnd);
  if (!w) return FALSE;
  return IsShown(*d, *w) ? TRUE : FALSE;
}
