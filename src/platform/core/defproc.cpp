// Default processing of a window message.
#include "core/core.h"

using namespace plat::core;

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      return MRFROMLONG(FALSE);  // creation goes on
    case WM_CLOSE: {
      // Ends the loop of the window's own thread.
      if (std::shared_ptr<Queue> q = QueueOf(hwnd)) q->Post(MakeQmsg(NULLHANDLE, WM_QUIT));
      return MRFROMLONG(0);
    }
    case WM_CHAR: {
      // Keys a window did not use go up to its parent, so that a frame sees them.
      HWND parent = NULLHANDLE;
      {
        auto d = DesktopState().Lock();
        if (Window* w = FindReal(*d, hwnd)) parent = w->parent;
      }
      if (parent == NULLHANDLE || IsRoot(parent)) return MRFROMLONG(FALSE);
      return SendInternal(parent, WM_CHAR, mp1, mp2);
    }
    case WM_PAINT: {
      plat::PaintScope paint(hwnd);
      if (paint.ok()) paint.surface().Fill(plat::Cell{U' ', plat::Role::Window, plat::kAttrNone});
      return MRFROMLONG(0);
    }
    case WM_ERASEBACKGROUND:
      return MRFROMLONG(FALSE);
    case WM_CONTROL:
      return MRFROMLONG(0);  // so CN_REALLOCPSZ is refused
    default:
      return MRFROMLONG(0);
  }
}
