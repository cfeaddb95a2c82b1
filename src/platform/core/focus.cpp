// Focus, activation and capture. The active window is a top-level window (a frame); the focus
// window lies inside it, or inside an overlay (a menu or message box takes the focus without
// changing which frame is active). Activating a frame brings it to the top, tells the old one
// WM_ACTIVATE FALSE and the new one WM_ACTIVATE TRUE, and, unless the new frame already placed
// the focus inside itself, gives it the focus. Windows of this thread are told by a send, those
// of other threads by a post.
//
// Focus on loan (core/focus_loan.h): a window that takes the focus without the user choosing
// it must not make the window that had it act as if the user had left it (an edit field ends
// its edit when it loses the focus). So such a move lends the focus: the lender is told with
// kFocusLent, and is told again, without it, only if the loan ends anywhere but back with it.
// Who chose a move: a message box never is the user's choice; a thread other than the focus
// window's own, asking for the focus (WinSetFocus, SWP_ACTIVATE), is not the user at that
// window either. A press on another frame, and the lender's own thread, are.
#include <thread>

#include "core/core.h"
#include "display/display.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

bool OnThisThread(const Window& w) {
  return w.queue && w.queue->owner == std::this_thread::get_id();
}

// What a focus move tells: the window losing the focus (lending it, or not), and a lender whose
// loan ended elsewhere.
struct FocusMove {
  HWND old = NULLHANDLE;
  bool lent = false;
  HWND lostForGood = NULLHANDLE;
};

// Moves the focus to `to` and settles the loan, under the desktop lock.
FocusMove MoveFocus(Desktop& d, HWND to, bool byCaller) {
  FocusMove m{d.focus, false, NULLHANDLE};
  const Window* target = FindReal(d, to);
  const bool toBorrower = target && target->borrowsFocus;
  const Window* lender = FindReal(d, d.focusLender);
  if (lender) {
    if (to == d.focusLender || (!toBorrower && !(byCaller && target && !OnThisThread(*lender)))) {
      // Back with the lender, or put elsewhere by the user or by the lender's own thread.
      if (to != d.focusLender) m.lostForGood = d.focusLender;
      d.focusLender = NULLHANDLE;
    }
  } else {
    d.focusLender = NULLHANDLE;  // a lender destroyed on loan
    const Window* old = FindReal(d, d.focus);
    if (old && !old->borrowsFocus && target && (toBorrower || (byCaller && !OnThisThread(*old)))) {
      d.focusLender = d.focus;
      m.lent = true;
    }
  }
  d.focus = to;
  return m;
}

void SetFocusTo(HWND hwnd, bool byCaller) {
  FocusMove m;
  {
    auto d = DesktopState().Lock();
    if (d->focus == hwnd) return;
    m = MoveFocus(*d, hwnd, byCaller);
  }
  if (m.old != NULLHANDLE)
    Notify(m.old, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROM2SHORT(FALSE, m.lent ? kFocusLent : 0));
  if (m.lostForGood != NULLHANDLE && m.lostForGood != m.old)
    Notify(m.lostForGood, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
  if (hwnd != NULLHANDLE) Notify(hwnd, WM_SETFOCUS, MPFROMHWND(m.old), MPFROMSHORT(TRUE));
  plat::display::MarkDirty();  // the text cursor may have moved
}

// Where the focus goes when a frame itself is asked for: back to the window inside it whose
// focus is out on loan, else the frame.
HWND FocusForFrame(HWND top) {
  auto d = DesktopState().Lock();
  const Window* lender = FindReal(*d, d->focusLender);
  if (lender && IsDescendant(*d, d->focusLender, top) && !InOverlay(*d, *lender))
    return d->focusLender;
  return top;
}

// True when the focus is on `top` or one of its own windows. A menu or box drawn over the frame
// (an overlay) does not count: activating the frame takes the focus back from it.
bool FocusInside(HWND top) {
  auto d = DesktopState().Lock();
  const Window* f = FindReal(*d, d->focus);
  return f && IsDescendant(*d, d->focus, top) && !InOverlay(*d, *f);
}

}  // namespace

void Activate(HWND top, HWND focusTo, bool byCaller) {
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
  if (!FocusInside(top)) {
    SetFocusTo(focusTo != NULLHANDLE && focusTo != top ? focusTo : FocusForFrame(top), byCaller);
  }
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
    SetFocusTo(NULLHANDLE, true);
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
  if (!overlay && top != NULLHANDLE && top != active) Activate(top, hwndNewFocus, true);
  if (hwndNewFocus == top && !overlay) {
    if (!FocusInside(top)) SetFocusTo(FocusForFrame(top), true);
    return TRUE;
  }
  SetFocusTo(hwndNewFocus, true);
  return TRUE;
}

namespace plat {

void SetFocusBorrower(HWND hwnd) {
  auto d = DesktopState().Lock();
  if (Window* w = FindReal(*d, hwnd)) w->borrowsFocus = true;
}

HWND FocusLender() {
  auto d = DesktopState().Lock();
  return FindReal(*d, d->focusLender) ? d->focusLender : NULLHANDLE;
}

}  // namespace plat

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
