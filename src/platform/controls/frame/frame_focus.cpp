// The frame's client and the focus inside the frame: the client is kept filling the inside, and
// an activated frame hands the focus to the window inside that last had it, else to the client's
// first child that takes the focus (the container), else to the client.
#include "controls/frame/frame.h"
#include "core/focus_loan.h"
#include "core/geometry.h"
#include "internal/cells.h"

namespace plat::frame {
namespace {

bool TakesFocus(HWND hwnd) {
  return WinIsWindowVisible(hwnd) && (WinQueryWindowULong(hwnd, QWL_STYLE) & WS_DISABLED) == 0;
}

HWND FirstFocusableChild(HWND parent) {
  for (HWND c = WinQueryWindow(parent, QW_TOP); c != NULLHANDLE; c = WinQueryWindow(c, QW_NEXT))
    if (TakesFocus(c)) return c;
  return NULLHANDLE;
}

HWND FocusTarget(HWND frame, const FrameData& d) {
  // A window inside whose focus another window borrowed gets it back first.
  const HWND lender = FocusLender();
  if (lender != NULLHANDLE && IsInside(frame, lender) && TakesFocus(lender)) return lender;
  const HAB hab = WinQueryAnchorBlock(frame);
  if (d.lastFocus != NULLHANDLE && WinIsWindow(hab, d.lastFocus) && IsInside(frame, d.lastFocus) &&
      TakesFocus(d.lastFocus))
    return d.lastFocus;
  const HWND client = ClientOf(frame);
  if (client == NULLHANDLE) return NULLHANDLE;
  const HWND child = FirstFocusableChild(client);
  return child != NULLHANDLE ? child : client;
}

}  // namespace

HWND ClientOf(HWND frame) { return WinWindowFromID(frame, FID_CLIENT); }

void LayoutClient(HWND frame) {
  FrameData* d = Data(frame);
  const HWND client = ClientOf(frame);
  if (!d || client == NULLHANDLE) return;
  SWP fpos{};
  if (!WinQueryWindowPos(frame, &fpos)) return;
  const int cols = static_cast<int>(fpos.cx / kCellW);
  const int rows = static_cast<int>(fpos.cy / kCellH);
  const Layout l = ComputeLayout(d->flags, d->state, cols, rows);
  // Frame-relative pixels, origin at the frame's lower left.
  LONG x = 0, y = 0, cx = 0, cy = 0;
  CellRectToPixels(rows, l.client, &x, &y, &cx, &cy);
  SWP cpos{};
  WinQueryWindowPos(client, &cpos);
  ULONG fl = 0;
  if (cpos.x != x || cpos.y != y || cpos.cx != cx || cpos.cy != cy) fl |= SWP_MOVE | SWP_SIZE;
  // The program makes its client without WS_VISIBLE: the frame shows it.
  if (!WinIsWindowVisible(client) && (WinQueryWindowULong(client, QWL_STYLE) & WS_VISIBLE) == 0)
    fl |= SWP_SHOW;
  if (fl != 0) WinSetWindowPos(client, NULLHANDLE, x, y, cx, cy, fl);
}

bool IsInside(HWND frame, HWND hwnd) {
  // Bounded walk: a window tree is never this deep, and a broken parent chain cannot loop.
  for (int depth = 0; hwnd != NULLHANDLE && hwnd != HWND_DESKTOP && depth < 64; ++depth) {
    if (hwnd == frame) return true;
    hwnd = WinQueryWindow(hwnd, QW_PARENT);
  }
  return false;
}

void RememberFocus(HWND frame) {
  FrameData* d = Data(frame);
  if (!d) return;
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (focus == NULLHANDLE || focus == frame || !IsInside(frame, focus)) return;
  // An open system menu holds the focus only for the moment.
  if (d->sysMenu != NULLHANDLE && IsInside(d->sysMenu, focus)) return;
  d->lastFocus = focus;
}

void PassFocusInside(HWND frame) {
  FrameData* d = Data(frame);
  if (!d) return;
  const HWND target = FocusTarget(frame, *d);
  if (target != NULLHANDLE && WinQueryFocus(HWND_DESKTOP) != target)
    WinSetFocus(HWND_DESKTOP, target);
}

namespace {

// The shown frames, from the top of the z-order down (the order the desktop enumerates in).
std::vector<HWND> ShownFramesTopDown() {
  std::vector<HWND> frames;
  const HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
  if (henum == NULLHANDLE) return frames;
  for (HWND w = WinGetNextWindow(henum); w != NULLHANDLE; w = WinGetNextWindow(henum))
    if (IsFrame(w) && WinIsWindowVisible(w)) frames.push_back(w);
  WinEndEnumWindows(henum);
  return frames;
}

}  // namespace

void ActivateOtherFrame(HWND frame) {
  for (HWND w : ShownFramesTopDown()) {
    if (w != frame && (WinQueryWindowULong(w, QWL_STYLE) & WS_MINIMIZED) == 0) {
      WinSetFocus(HWND_DESKTOP, w);
      return;
    }
  }
}

void ActivateNextFrame(HWND frame) {
  const std::vector<HWND> frames = ShownFramesTopDown();
  if (frames.size() < 2) return;
  size_t i = 0;
  while (i < frames.size() && frames[i] != frame) ++i;
  const HWND next = frames[i < frames.size() ? (i + 1) % frames.size() : 0];
  // Sending this frame to the back makes repeated presses visit every frame in turn.
  WinSetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  WinSetFocus(HWND_DESKTOP, next);
}

}  // namespace plat::frame
