// The frame window procedure (WC_FRAME). A frame draws its title bar and border, keeps its
// FID_CLIENT child filling the inside, and turns the user's requests (buttons, mouse on the
// title and borders, keys, system menu, window list) into moves, sizes, state changes,
// activation and close requests. A close request from any route reaches the client as WM_CLOSE
// and nothing else: the frame itself never destroys anything; the client decides.
#include <memory>

#include "controls/controls.h"
#include "controls/frame/frame.h"
#include "controls/help/help.h"

namespace plat::frame {
namespace {

bool IsActive(HWND frame) { return WinQueryActiveWindow(HWND_DESKTOP) == frame; }

Layout CurrentLayout(HWND frame, const FrameData& d) {
  SWP pos{};
  WinQueryWindowPos(frame, &pos);
  return ComputeLayout(d.flags, d.state, static_cast<int>(pos.cx / kCellW),
                       static_cast<int>(pos.cy / kCellH));
}

MRESULT OnCreate(HWND hwnd, MPARAM mp1) {
  auto data = std::make_unique<FrameData>();
  // No control data: a plain frame without title or border.
  if (const auto* cd = static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1)); cd != nullptr)
    data->flags = cd->flCreateFlags;
  RegistryAdd(hwnd, data->flags);
  SetControlData(hwnd, std::move(data));
  return MRFROMLONG(FALSE);
}

void OnShow(HWND hwnd, bool shown) {
  WindowListChanged();
  FrameData* d = Data(hwnd);
  if (!d || !shown) return;
  // In case the core showed the frame without asking WM_ADJUSTWINDOWPOS first.
  const CellRect now = WindowScreenCells(hwnd);
  if ((d->flags & FCF_SHELLPOSITION) && !d->shellPlaced && (now.cols == 0 || now.rows == 0)) {
    d->shellPlaced = true;
    PlaceFrame(hwnd, NextCascadeRect());
  }
  LayoutClient(hwnd);
}

void OnActivate(HWND hwnd, bool active) {
  WinInvalidateRect(hwnd, nullptr, FALSE);  // title and border colours
  if (!active) {
    RememberFocus(hwnd);
    EndTrack(hwnd, true);
    return;
  }
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (focus == NULLHANDLE || focus == hwnd || !IsInside(hwnd, focus)) PassFocusInside(hwnd);
  // The core may give the frame itself the focus after this message: look again afterwards.
  WinPostMsg(hwnd, kMsgPassFocus, MPVOID, MPVOID);
}

void OnPassFocus(HWND hwnd) {
  if (!IsActive(hwnd)) return;
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (focus == NULLHANDLE || focus == hwnd) PassFocusInside(hwnd);
}

MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  RememberFocus(hwnd);
  if (TrackChar(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
  if (help::IsHelpKey(CHARMSG_FS(mp1), CHARMSG_VKEY(mp1))) {
    help::OpenHelp();
    return MRFROMLONG(TRUE);
  }
  const USHORT cmd = FrameKeyCommand(CHARMSG_FS(mp1), CHARMSG_VKEY(mp1), CHARMSG_CHR(mp2));
  if (cmd == 0) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
  SysCommand(hwnd, cmd, CMDSRC_ACCELERATOR);
  return MRFROMLONG(TRUE);
}

void OnButton1Down(HWND hwnd, FrameData& d, int col, int row) {
  if (d.track.kind != TrackKind::None) {
    EndTrack(hwnd, true);  // a click ends a keyboard move or size, keeping it
    return;
  }
  if (!IsActive(hwnd)) WinSetFocus(HWND_DESKTOP, hwnd);
  const Layout l = CurrentLayout(hwnd, d);
  const Hit hit = HitTest(l, d.state, col, row);
  const CellRect at = WindowScreenCells(hwnd);
  switch (hit) {
    case Hit::SysMenu:
      OpenSystemMenu(hwnd, false);
      break;
    case Hit::MinButton:
      SysCommand(hwnd, d.state == State::Minimized ? SC_RESTORE : SC_MINIMIZE, CMDSRC_OTHER);
      break;
    case Hit::MaxButton:
      SysCommand(hwnd, d.state == State::Maximized ? SC_RESTORE : SC_MAXIMIZE, CMDSRC_OTHER);
      break;
    case Hit::Title:
      BeginMouseTrack(hwnd, TrackKind::Move, hit, at.col + col, at.row + row);
      break;
    case Hit::Left:
    case Hit::Right:
    case Hit::Bottom:
    case Hit::BottomLeft:
    case Hit::BottomRight:
      BeginMouseTrack(hwnd, TrackKind::Size, hit, at.col + col, at.row + row);
      break;
    case Hit::Inside:
    case Hit::None:
      break;
  }
}

void OnTitleDoubleClick(HWND hwnd, FrameData& d, int col, int row) {
  EndTrack(hwnd, true);
  if (HitTest(CurrentLayout(hwnd, d), d.state, col, row) != Hit::Title) return;
  SysCommand(hwnd, d.state == State::Normal ? SC_MAXIMIZE : SC_RESTORE, CMDSRC_OTHER);
}

MRESULT OnMouse(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  FrameData* d = Data(hwnd);
  if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  int col = 0, row = 0;
  MouseCell(hwnd, mp1, &col, &row);
  const CellRect at = WindowScreenCells(hwnd);
  switch (msg) {
    case WM_BUTTON1DOWN:
      OnButton1Down(hwnd, *d, col, row);
      return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK:
      OnTitleDoubleClick(hwnd, *d, col, row);
      return MRFROMLONG(TRUE);
    case WM_BUTTON2DOWN:
      if (HitTest(CurrentLayout(hwnd, *d), d->state, col, row) == Hit::Title) {
        OpenSystemMenu(hwnd, false);
        return MRFROMLONG(TRUE);
      }
      break;
    case WM_MOUSEMOVE:
    case WM_BUTTON1UP:
      if (TrackMouse(hwnd, msg, at.col + col, at.row + row)) return MRFROMLONG(TRUE);
      break;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void OnDestroy(HWND hwnd) {
  if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
  DestroySystemMenu(hwnd);
  RegistryRemove(hwnd);
  WindowListChanged();
}

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate(hwnd, mp1);
    case WM_DESTROY:
      OnDestroy(hwnd);
      break;
    case WM_PAINT:
      LayoutClient(hwnd);
      PaintFrame(hwnd);
      return MRFROMLONG(0);
    case WM_ADJUSTWINDOWPOS: {
      const PSWP pswp = static_cast<PSWP>(PVOIDFROMMP(mp1));
      AdjustWindowPos(hwnd, pswp);
      return MRFROMLONG(pswp ? pswp->fl : 0);
    }
    case WM_SIZE:
      LayoutClient(hwnd);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(0);
    case WM_SHOW:
      OnShow(hwnd, SHORT1FROMMP(mp1) != 0);
      return MRFROMLONG(0);
    case WM_ACTIVATE:
      OnActivate(hwnd, SHORT1FROMMP(mp1) != 0);
      return MRFROMLONG(0);
    case WM_SETFOCUS:
      if (SHORT1FROMMP(mp2) != 0) WinPostMsg(hwnd, kMsgPassFocus, MPVOID, MPVOID);
      return MRFROMLONG(0);
    case kMsgPassFocus:
      OnPassFocus(hwnd);
      return MRFROMLONG(0);
    case WM_SETWINDOWPARAMS:
      InvalidateForNewTitle(hwnd);
      WindowListChanged();
      break;
    case WM_CHAR:
      return OnChar(hwnd, mp1, mp2);
    case WM_SYSCOMMAND:
      SysCommand(hwnd, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
      return MRFROMLONG(0);
    case WM_CLOSE:
      // A close request sent to the frame goes to its client; without a client nothing closes.
      if (const HWND client = ClientOf(hwnd); client != NULLHANDLE)
        WinSendMsg(client, WM_CLOSE, MPVOID, MPVOID);
      return MRFROMLONG(0);
    case WM_TERMSIZE:
      FollowScreenSize(hwnd);
      return MRFROMLONG(0);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_MOUSEMOVE:
      return OnMouse(hwnd, msg, mp1, mp2);
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

FrameData* Data(HWND frame) { return GetControl<FrameData>(frame); }

void SysCommand(HWND frame, USHORT cmd, USHORT source) {
  switch (cmd) {
    case SC_CLOSE:
      // The frame may be gone when this returns (the client destroyed it).
      WinSendMsg(frame, WM_CLOSE, MPVOID, MPVOID);
      AfterCloseRequest(frame);
      return;
    case SC_MOVE:
      BeginKeyboardTrack(frame, TrackKind::Move);
      return;
    case SC_SIZE:
      BeginKeyboardTrack(frame, TrackKind::Size);
      return;
    case SC_MINIMIZE: {
      const bool wasActive = IsActive(frame);
      Minimize(frame);
      if (wasActive) ActivateOtherFrame(frame);
      return;
    }
    case SC_MAXIMIZE:
      Maximize(frame);
      return;
    case SC_RESTORE:
      Restore(frame);
      return;
    case SC_NEXT:
    case SC_NEXTFRAME:
      ActivateNextFrame(frame);
      return;
    case SC_SYSMENU:
      OpenSystemMenu(frame, source == CMDSRC_ACCELERATOR);
      return;
    case SC_TASKMANAGER:
      OpenWindowList(frame);
      return;
    case kScCloseAll:
      CloseAllFrames();
      return;
    default:
      return;
  }
}

}  // namespace plat::frame

namespace plat {

namespace {

// The frame's keys, for the frame itself and for a window inside it without hints of its own.
constexpr hints::Hint kFrameHints[] = {
    {"F1", "Help", VK_F1},    {"F10", "Window menu", VK_F10},        {"F6", "Next", VK_F6},
    {"F9", "Windows", VK_F9}, {"Ctrl+W", "Close", 0, U'w', KC_CTRL},
};

}  // namespace

void RegisterFrameClass() {
  RegisterSystemClass(WC_FRAME, frame::FrameProc, CS_FRAME, 0);
  hints::SetClassHints(WC_FRAME, kFrameHints);
  frame::RegisterWindowListClass();
}

}  // namespace plat
