// Minimize, maximize and restore, the first (shell) position of a frame, and following the
// screen's size. The window core sends WM_ADJUSTWINDOWPOS before it applies a WinSetWindowPos;
// the frame chooses the rectangle there, so SWP_MINIMIZE / SWP_MAXIMIZE / SWP_RESTORE work the
// same from the program, the buttons, the system menu and the keyboard.
//
// A frame keeps its own rectangle (FrameData::own), the one the user or the program last gave it
// in the normal state. Every other rectangle it takes comes from the screen as it is: the whole
// screen when maximized, a bar along the bottom when minimized, its own rectangle moved and
// shrunk onto a screen too small for it (so that its title bar, its buttons and its sizing
// border stay in reach). So no size of the screen takes anything from the own rectangle, and
// the frame has it back as soon as there is room.
//
// A minimized frame becomes a title-only bar of kMinimizedCols cells laid along the bottom of
// the screen, slot after slot from the left (and in rows above when the bottom row is full).
// "The screen" here is where windows are placed (WorkRows): the hint row below stays free.
#include "controls/frame/frame.h"

namespace plat::frame {
namespace {

void SetRect(PSWP pswp, const CellRect& r) {
  CellRectToPixels(ScreenRows(), r, &pswp->x, &pswp->y, &pswp->cx, &pswp->cy);
  pswp->fl |= SWP_MOVE | SWP_SIZE;
}

void SetState(HWND frame, FrameData& d, State state) {
  d.state = state;
  const ULONG bits = state == State::Minimized   ? WS_MINIMIZED
                     : state == State::Maximized ? WS_MAXIMIZED
                                                 : 0;
  WinSetWindowBits(frame, QWL_STYLE, bits, WS_MINIMIZED | WS_MAXIMIZED);
  if (state != State::Minimized) ReleaseMinimizedSlot(frame);
}

// The screen less the hint row: a maximized frame leaves the row free.
CellRect FullScreen() { return CellRect{0, 0, ScreenCols(), WorkRows()}; }

bool HasSize(const CellRect& r) { return r.cols > 0 && r.rows > 0; }

// A normal frame that nobody placed through WinSetWindowPos (made with a size of its own) has
// its own rectangle where it is.
void TakeOwnRectFromScreen(HWND frame, FrameData& d) {
  if (!HasSize(d.own) && d.state == State::Normal) d.own = WindowScreenCells(frame);
}

// Before a normal frame is minimized or maximized: one that was never shown takes the shell's
// next cascading rectangle for its own, to come back to.
void RememberOwnRect(HWND frame, FrameData& d) {
  TakeOwnRectFromScreen(frame, d);
  if (!HasSize(d.own) && (d.flags & FCF_SHELLPOSITION) && !d.shellPlaced) {
    d.own = NextCascadeRect();
    d.shellPlaced = true;
  }
}

// The rectangle a plain move or size request leaves the frame with.
CellRect RequestedRect(HWND frame, const SWP& swp) {
  SWP now{};
  WinQueryWindowPos(frame, &now);
  const bool move = (swp.fl & SWP_MOVE) != 0;
  const bool size = (swp.fl & SWP_SIZE) != 0;
  return PixelRectToCells(ScreenRows(), move ? swp.x : now.x, move ? swp.y : now.y,
                          size ? swp.cx : now.cx, size ? swp.cy : now.cy);
}

bool ChoosesShellPosition(HWND frame, const FrameData& d, const SWP& swp) {
  if (!(d.flags & FCF_SHELLPOSITION) || d.shellPlaced || !(swp.fl & SWP_SHOW)) return false;
  const CellRect now = WindowScreenCells(frame);
  const bool sizing = (swp.fl & SWP_SIZE) && swp.cx > 0 && swp.cy > 0;
  return !HasSize(now) && !sizing;
}

void ChangeState(HWND frame, ULONG fl) {
  // The rectangle is chosen in WM_ADJUSTWINDOWPOS, which the core sends first.
  WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, fl);
}

}  // namespace

void AdjustWindowPos(HWND frame, PSWP pswp) {
  FrameData* d = Data(frame);
  if (!d || !pswp) return;
  if (pswp->fl & SWP_MINIMIZE) {
    if (d->state == State::Minimized) return;
    d->restoreToMax = d->state == State::Maximized;
    RememberOwnRect(frame, *d);
    SetRect(pswp, MinimizedRect(TakeMinimizedSlot(frame), ScreenCols(), WorkRows()));
    SetState(frame, *d, State::Minimized);
  } else if (pswp->fl & SWP_MAXIMIZE) {
    RememberOwnRect(frame, *d);
    d->restoreToMax = false;
    SetRect(pswp, FullScreen());
    SetState(frame, *d, State::Maximized);
  } else if (pswp->fl & SWP_RESTORE) {
    if (d->state == State::Normal) return;
    if (d->state == State::Minimized && d->restoreToMax) {
      d->restoreToMax = false;
      SetRect(pswp, FullScreen());
      SetState(frame, *d, State::Maximized);
    } else {
      SetRect(pswp, FitOnScreen(d->own, ScreenCols(), WorkRows()));
      SetState(frame, *d, State::Normal);
    }
  } else if (ChoosesShellPosition(frame, *d, *pswp)) {
    d->own = NextCascadeRect();
    d->shellPlaced = true;
    SetRect(pswp, FitOnScreen(d->own, ScreenCols(), WorkRows()));
  } else {
    if ((pswp->fl & SWP_SHOW) && (d->flags & FCF_SHELLPOSITION))
      d->shellPlaced = true;  // the caller chose a size of its own
    // A plain move or size of a normal frame, by the user or the program: its new own rectangle.
    if (d->state == State::Normal && (pswp->fl & (SWP_MOVE | SWP_SIZE))) {
      const CellRect asked = RequestedRect(frame, *pswp);
      if (HasSize(asked)) d->own = asked;
    }
  }
}

void Minimize(HWND frame) { ChangeState(frame, SWP_MINIMIZE); }
void Maximize(HWND frame) { ChangeState(frame, SWP_MAXIMIZE); }

void Restore(HWND frame) { ChangeState(frame, SWP_RESTORE); }

void FollowScreenSize(HWND frame) {
  FrameData* d = Data(frame);
  if (!d) return;
  const int cols = ScreenCols();
  const int rows = WorkRows();
  switch (d->state) {
    case State::Maximized:
      ShowFrameAt(frame, FullScreen());
      return;
    case State::Minimized:
      ShowFrameAt(frame, MinimizedRect(TakeMinimizedSlot(frame), cols, rows));
      return;
    case State::Normal:
      break;
  }
  TakeOwnRectFromScreen(frame, *d);
  if (!HasSize(d->own)) return;  // not placed yet
  ShowFrameAt(frame, FitOnScreen(d->own, cols, rows));
}

}  // namespace plat::frame
