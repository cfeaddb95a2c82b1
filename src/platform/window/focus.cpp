// Focus, activation and capture. The active window is a top-level window (a frame); the focus
// window lies inside it, or inside an overlay (a menu or message box takes the focus without
// changing which frame is active). Activating a frame brings it to the top, tells the old one
// WM_ACTIVATE FALSE and the new one WM_ACTIVATE TRUE, and, unless the new frame already placed
// the focus inside itself, gives it the focus. Windows of this thread are told by a send, those
// of other threads by a post.
#include "display/display.h"
#include "kernel/failpoint.h"
#include "window/core.h"

namespace plat::core {
namespace {

void SetFocusTo(HWND hwnd) {
  HWND old = NULLHANDLE;
  {
    DesktopLock lock;
    old = DesktopState().focus;
    if (old == hwnd) return;
    DesktopState().focus = hwnd;
  }
  if (old != NULLHANDLE) Notify(old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
  if (hwnd != NULLHANDLE) Notify(hwnd, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(TRUE));
  plat::display::MarkDirty();  // the text cursor may have moved
}

// True when the focus is on `top` or one of its own windows. A menu or box drawn over the frame
// (an overlay) does not count: activating the frame takes the focus back from it.
bool FocusInside(HWND top) {
  DesktopLock lock;
  const Window* f = FindReal(DesktopState().focus);
  return f && IsDescendant(DesktopState().focus, top) && !InOverlay(*f);
}

}  // namespace

void Activate(HWND top, HWND focusTo) {
  HWND old = NULLHANDLE;
  {
    Desktop& d = DesktopState();
    DesktopLock lock;
    Window* w = FindReal(top);
    if (!w || w->parent != HWND_DESKTOP) return;
    LinkAt(d.desktop, top, HWND_TOP);
    old = d.active;
    d.active = top;
  }
  plat::display::MarkDirty();
  if (old != top) {
    if (old != NULLHANDLE) Notify(old, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(top));
    Notify(top, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(old));
  }
  if (!FocusInside(top)) SetFocusTo(focusTo != NULLHANDLE ? focusTo : top);
}

void AfterDestroy(bool activeGone) {
  if (!activeGone) return;
  // The topmost remaining frame that is shown takes over.
  HWND next = NULLHANDLE;
  {
    DesktopLock lock;
    const auto& tops = DesktopState().desktop.children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      const Window* w = FindReal(*it);
      if (w && !w->overlay && !w->destroying && (w->style & WS_VISIBLE) &&
          !(w->style & WS_MINIMIZED)) {
        next = w->hwnd;
        break;
      }
    }
  }
  if (next != NULLHANDLE) Activate(next);
}

}  // namespace plat::core

using namespace plat::core;

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus) {
  (void)hwndDesktop;
  if (plat::FailpointHit("WinSetFocus")) return FALSE;
  if (hwndNewFocus == NULLHANDLE || hwndNewFocus == HWND_DESKTOP) {
    SetFocusTo(NULLHANDLE);
    return TRUE;
  }
  HWND top = NULLHANDLE;
  HWND active = NULLHANDLE;
  bool overlay = false;
  {
    DesktopLock lock;
    Window* w = FindOrFail(hwndNewFocus, Roots::Invalid);
    if (!w) return FALSE;
    top = TopLevelOf(hwndNewFocus);
    active = DesktopState().active;
    overlay = InOverlay(*w);
  }
  if (!overlay && top != NULLHANDLE && top != active) Activate(top, hwndNewFocus);
  if (hwndNewFocus == top && !overlay) {
    if (!FocusInside(top)) SetFocusTo(top);
    return TRUE;
  }
  SetFocusTo(hwndNewFocus);
  return TRUE;
}

HWND WinQueryFocus(HWND hwndDesktop) {
  (void)hwndDesktop;
  DesktopLock lock;
  return FindReal(DesktopState().focus) ? DesktopState().focus : NULLHANDLE;
}

HWND WinQueryActiveWindow(HWND hwndDesktop) {
  (void)hwndDesktop;
  DesktopLock lock;
  return FindReal(DesktopState().active) ? DesktopState().active : NULLHANDLE;
}

BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd) {
  (void)hwndDesktop;
  DesktopLock lock;
  if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP) {
    DesktopState().capture = NULLHANDLE;
    return TRUE;
  }
  if (!FindOrFail(hwnd, Roots::Invalid)) return FALSE;
  DesktopState().capture = hwnd;
  return TRUE;
}

HWND WinQueryCapture(HWND hwndDesktop) {
  (void)hwndDesktop;
  DesktopLock lock;
  return FindReal(DesktopState().capture) ? DesktopState().capture : NULLHANDLE;
}
