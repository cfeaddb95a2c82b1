// Moving and sizing a frame, by mouse (drag the title bar, a border or a corner) and by keyboard
// (the system menu's Move and Size: arrows move or size by one cell, Enter keeps, Esc goes back
// to where the frame was). The frame holds the capture while a track is on, so that every key
// and mouse event comes to it.
#include <algorithm>

#include "controls/frame/frame.h"

namespace plat::frame {
namespace {

// A moved frame keeps its title bar on the screen, with a few cells of it showing.
CellRect KeepTitleReachable(CellRect r) {
  constexpr int kShow = 4;
  const int cols = ScreenCols();
  const int rows = WorkRows();
  r.row = std::clamp(r.row, 0, std::max(0, rows - 1));
  r.col = std::clamp(r.col, std::min(0, kShow - r.cols), std::max(0, cols - kShow));
  return r;
}

// The keys of a track, in the hint row while it lasts. A drag by mouse ends with its release,
// or with these keys.
constexpr hints::Hint kMoveHints[] = {
    {"Enter", "Keep", VK_NEWLINE}, {"Esc", "Cancel", VK_ESC}, {"Left", "", VK_LEFT},
    {"Right", "", VK_RIGHT},       {"Up", "", VK_UP},         {"Down", "", VK_DOWN},
};
constexpr hints::Hint kSizeHints[] = {
    {"Enter", "Keep", VK_NEWLINE}, {"Esc", "Cancel", VK_ESC},   {"Right", "Wider", VK_RIGHT},
    {"Left", "Narrower", VK_LEFT}, {"Down", "Taller", VK_DOWN}, {"Up", "Shorter", VK_UP},
};
constexpr hints::Hint kDragHints[] = {
    {"Enter", "Keep", VK_NEWLINE},
    {"Esc", "Cancel", VK_ESC},
};

hints::HintSet TrackHints(const Track& t) {
  if (t.mouse) return kDragHints;
  return t.kind == TrackKind::Move ? hints::HintSet(kMoveHints) : hints::HintSet(kSizeHints);
}

bool SameRect(const CellRect& a, const CellRect& b) {
  return a.col == b.col && a.row == b.row && a.cols == b.cols && a.rows == b.rows;
}

void Begin(HWND frame, FrameData& d, Track t) {
  t.start = WindowScreenCells(frame);
  t.startOwn = d.own;
  d.track = t;
  hints::SetWindowHints(frame, TrackHints(t));
  WinSetCapture(HWND_DESKTOP, frame);
  WinInvalidateRect(frame, nullptr, FALSE);
}

bool CanTrack(const FrameData& d, TrackKind kind) {
  if (d.state != State::Normal || d.track.kind != TrackKind::None) return false;
  return kind == TrackKind::Move || (d.flags & FCF_SIZEBORDER) != 0;
}

void StepByKey(HWND frame, FrameData& d, int dc, int dr) {
  CellRect r = WindowScreenCells(frame);
  if (d.track.kind == TrackKind::Move) {
    r.col += dc;
    r.row += dr;
    r = KeepTitleReachable(r);
  } else {
    r.cols = std::max(kMinCols, r.cols + dc);
    r.rows = std::max(kMinRows, r.rows + dr);
  }
  PlaceFrame(frame, r);
}

// A quick drag can queue its moves and its release before the frame took the capture, so they
// went to the windows under the pointer. Those still queued on this thread are taken over here,
// up to the release; a new press is left where it is.
void TakeOverQueuedDrag(HWND frame) {
  const HAB hab = WinQueryAnchorBlock(frame);
  QMSG q{};
  for (;;) {
    const FrameData* d = Data(frame);
    if (!d || !d->track.mouse) return;
    if (!WinPeekMsg(hab, &q, NULLHANDLE, WM_MOUSEMOVE, WM_BUTTON1UP, PM_NOREMOVE)) return;
    if (q.msg == WM_BUTTON1DOWN) return;
    WinPeekMsg(hab, &q, NULLHANDLE, WM_MOUSEMOVE, WM_BUTTON1UP, PM_REMOVE);
    int col = 0, row = 0;
    PixelToCellIn(ScreenRows(), q.ptl.x, q.ptl.y, &col, &row);  // desktop pixels
    TrackMouse(frame, q.msg, col, row);
  }
}

}  // namespace

void BeginKeyboardTrack(HWND frame, TrackKind kind) {
  FrameData* d = Data(frame);
  if (!d || !CanTrack(*d, kind)) return;
  Track t;
  t.kind = kind;
  Begin(frame, *d, t);
}

void BeginMouseTrack(HWND frame, TrackKind kind, Hit edge, int screenCol, int screenRow) {
  FrameData* d = Data(frame);
  if (!d || !CanTrack(*d, kind)) return;
  Track t;
  t.kind = kind;
  t.mouse = true;
  t.edge = edge;
  t.anchorCol = screenCol;
  t.anchorRow = screenRow;
  Begin(frame, *d, t);
  TakeOverQueuedDrag(frame);
}

bool TrackChar(HWND frame, MPARAM mp1, MPARAM /*mp2*/) {
  FrameData* d = Data(frame);
  if (!d || d->track.kind == TrackKind::None) return false;
  const USHORT fs = CHARMSG_FS(mp1);
  if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) return true;  // swallowed while tracking
  switch (CHARMSG_VKEY(mp1)) {
    case VK_ESC:
      EndTrack(frame, false);
      break;
    case VK_ENTER:
    case VK_NEWLINE:
      EndTrack(frame, true);
      break;
    case VK_LEFT:
      if (!d->track.mouse) StepByKey(frame, *d, -1, 0);
      break;
    case VK_RIGHT:
      if (!d->track.mouse) StepByKey(frame, *d, 1, 0);
      break;
    case VK_UP:
      if (!d->track.mouse) StepByKey(frame, *d, 0, -1);
      break;
    case VK_DOWN:
      if (!d->track.mouse) StepByKey(frame, *d, 0, 1);
      break;
    default:
      break;
  }
  return true;
}

bool TrackMouse(HWND frame, ULONG msg, int screenCol, int screenRow) {
  FrameData* d = Data(frame);
  if (!d || d->track.kind == TrackKind::None || !d->track.mouse) return false;
  const bool up = msg == WM_BUTTON1UP;
  // The pointer's first move already carries the whole drag; the release repeats it only when
  // no move came (a press and release far apart).
  if (msg == WM_MOUSEMOVE || (up && !d->track.moved)) {
    const int dc = screenCol - d->track.anchorCol;
    const int dr = screenRow - d->track.anchorRow;
    CellRect r = d->track.start;
    if (d->track.kind == TrackKind::Move) {
      r.col += dc;
      r.row += dr;
      r = KeepTitleReachable(r);
    } else {
      r = ResizeByEdge(d->track.start, d->track.edge, dc, dr);
    }
    if (!SameRect(r, WindowScreenCells(frame))) PlaceFrame(frame, r);
    d->track.moved = d->track.moved || msg == WM_MOUSEMOVE;
  }
  if (up) EndTrack(frame, true);
  return true;
}

void EndTrack(HWND frame, bool keep) {
  FrameData* d = Data(frame);
  if (!d || d->track.kind == TrackKind::None) return;
  const CellRect start = d->track.start;
  const CellRect startOwn = d->track.startOwn;
  d->track = Track{};
  hints::SetWindowHints(frame, {});
  if (WinQueryCapture(HWND_DESKTOP) == frame) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
  if (!keep) {
    // Back to where it was, own rectangle and all (it may have been shown moved onto the screen).
    ShowFrameAt(frame, start);
    if (FrameData* now = Data(frame)) now->own = startOwn;
  }
  WinInvalidateRect(frame, nullptr, FALSE);
}

}  // namespace plat::frame
