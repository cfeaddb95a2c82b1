// Focus, activation and capture. The active window is a top-level window (a frame); the focus
// window lies inside it, or inside an overlay (a menu or message box takes the focus without
// changing which frame is active). Activating a frame brings it to the top, tells the old one
// WM_ACTIVATE FALSE and the new one WM_ACTIVATE TRUE, and, unless the new frame already placed
// the focus inside itself, gives it the focus. Windows of this thread are told by a send, those
// of other threads by a post.
#include "core/core.h"
#include "display/display.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

void SetFocusTo(HWND hwnd) {
  HWND old = NULLHANDLE;
  {
    auto d = DesktopState().Lock();
    old = d->focus;
    if (old == hwnd) return;
    d->focus = hwnd;
  }
  if (old != NULLHANDLE) Notify(old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
  if (hwnd != NULLHANDLE) Notify(hwnd, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(TRUE));
  plat::display::MarkDirty();  // the text cursor may have moved
}

// True when the focus is on `top` or one of its own windows. A menu or box drawn over the frame
// (an overlay) does not count: activating the frame takes the focus back from it.
bool FocusInside(HWND top) {
  auto d = DesktopState().Lock();
  const Window* f = FindReal(*d, d->focus);
  return f && IsDescendant(*d, d->focus, top) && !InOverlay(*d, *f);
}

}  // namespace

void Activate(HWND top, HWND focusTo) {
  HWND old = NULLHANDLE;
  {
    auto d = DesktopState().Lock();
    Window* w = FindReal(*d, top);
    if (!w || w->parent != HWND_DESKTOP) return;
    LinkAt(d->desktop, top, HWND_TOP);
    old = d->active;
    d->active = top;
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
    auto d = DesktopState().Lock();
    const auto& tops = d->desktop.children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      const Window* w = FindReal(*d, *it);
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
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwndNewFocus, Roots::Invalid);
    if (!w) return FALSE;
    top = TopLevelOf(*d, hwndNewFocus);
    active = d->active;
    overlay = InOverlay(*d, *w);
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
  auto d = DesktopState().Lock();
  return FindReal(*d, d->focus) ? d->focus : NULLHANDLE;
}

HWND WinQueryActiveWindow(HWND hwndDesktop) {
  (void)hwndDesktop;
  auto d = DesktopState().Lock();
  return FindReal(*d, d->active) ? d->active : NULLHANDLE;
}

BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd) {
  (void)hwndDesktop;
  auto d = DesktopState().Lock();
  if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP) {
    d->capture = NULLHANDLE;
    return TRUE;
  }
  if (!FindOrFail(*d, hwnd, Roots::Invalid)) return FALSE;
  d->capture = hwnd;
  return TRUE;
}

HWND WinQueryCapture(HWND hwndDesktop) {
  (void)hwndDesktop;
  auto d = DesktopState().Lock();
  return FindReal(*d, d->capture) ? d->capture : NULLHANDLE;
}
