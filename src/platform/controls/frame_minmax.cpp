// Minimize, maximize and restore, the first (shell) position of a frame, and keeping frames on a
// resized screen. The window core sends WM_ADJUSTWINDOWPOS before it applies a WinSetWindowPos;
// the frame chooses the rectangle there, so SWP_MINIMIZE / SWP_MAXIMIZE / SWP_RESTORE work the
// same from the program, the buttons, the system menu and the keyboard.
//
// A minimized frame becomes a title-only bar of kMinimizedCols cells laid along the bottom of
// the screen, slot after slot from the left (and in rows above when the bottom row is full).
#include "controls/frame.h"

namespace plat::frame {
namespace {

void SetRect(PSWP pswp, const CellRect& r) {
  CellsToDesktopPixels(r, &pswp->x, &pswp->y, &pswp->cx, &pswp->cy);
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

CellRect FullScreen() { return CellRect{0, 0, ScreenCols(), ScreenRows()}; }

// The rectangle the frame has in the normal state, remembered before it leaves that state.
void RememberNormalRect(HWND frame, FrameData& d) {
  d.restore = WindowScreenCells(frame);
  if ((d.restore.cols == 0 || d.restore.rows == 0) && (d.flags & FCF_SHELLPOSITION) &&
      !d.shellPlaced) {
    d.restore = NextCascadeRect();
    d.shellPlaced = true;
  }
}

bool ChoosesShellPosition(HWND frame, const FrameData& d, const SWP& swp) {
  if (!(d.flags & FCF_SHELLPOSITION) || d.shellPlaced || !(swp.fl & SWP_SHOW)) return false;
  const CellRect now = WindowScreenCells(frame);
  const bool sized = now.cols > 0 && now.rows > 0;
  const bool sizing = (swp.fl & SWP_SIZE) && swp.cx > 0 && swp.cy > 0;
  return !sized && !sizing;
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
    if (d->state == State::Normal) RememberNormalRect(frame, *d);
    SetRect(pswp, MinimizedRect(TakeMinimizedSlot(frame), ScreenCols(), ScreenRows()));
    SetState(frame, *d, State::Minimized);
  } else if (pswp->fl & SWP_MAXIMIZE) {
    if (d->state == State::Normal) RememberNormalRect(frame, *d);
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
      SetRect(pswp, KeepOnScreen(d->restore, ScreenCols(), ScreenRows()));
      SetState(frame, *d, State::Normal);
    }
  } else if (ChoosesShellPosition(frame, *d, *pswp)) {
    SetRect(pswp, NextCascadeRect());
    d->shellPlaced = true;
  } else if ((pswp->fl & SWP_SHOW) && (d->flags & FCF_SHELLPOSITION)) {
    d->shellPlaced = true;  // the caller chose a size of its own
  }
}

void Minimize(HWND frame) { ChangeState(frame, SWP_MINIMIZE); }
void Maximize(HWND frame) { ChangeState(frame, SWP_MAXIMIZE); }

void Restore(HWND frame) { ChangeState(frame, SWP_RESTORE); }

void FollowScreenSize(HWND frame) {
  FrameData* d = Data(frame);
  if (!d) return;
  const int cols = ScreenCols();
  const int rows = ScreenRows();
  if (d->restore.cols > 0 && d->restore.rows > 0) d->restore = KeepOnScreen(d->restore, cols, rows);
  switch (d->state) {
    case State::Maximized:
      PlaceFrame(frame, FullScreen());
      return;
    case State::Minimized:
      PlaceFrame(frame, MinimizedRect(TakeMinimizedSlot(frame), cols, rows));
      return;
    case State::Normal:
      break;
  }
  const CellRect now = WindowScreenCells(frame);
  if (now.cols == 0 || now.rows == 0) return;  // not placed yet
  const CellRect kept = KeepOnScreen(now, cols, rows);
  if (kept.col != now.col || kept.row != now.row || kept.cols != now.cols || kept.rows != now.rows)
    PlaceFrame(frame, kept);
}

}  // namespace plat::frame
