// Window creation. The window joins the tree hidden, gets WM_CREATE (mp1 the control data, mp2 a
// CREATESTRUCT); a procedure that answers TRUE refuses it, and it goes again without WM_DESTROY
// (children it made meanwhile are destroyed normally). Otherwise it gets WM_SIZE when it has a
// size, becomes invalid, and is shown when WS_VISIBLE was asked for.
#include "core/core.h"
#include "display/display.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

std::unique_ptr<Window> NewWindow(const WindowClass& wc, PCSZ pszName, ULONG flStyle, LONG x,
                                  LONG y, LONG cx, LONG cy, ULONG id) {
  auto w = std::make_unique<Window>();
  w->queue = Ctx().queue;
  w->proc = wc.proc;
  w->anyThread = wc.anyThread;
  w->className = wc.name;
  w->classStyle = wc.style;
  w->style = flStyle & ~WS_VISIBLE;
  w->id = static_cast<USHORT>(id);
  w->x = x;
  w->y = y;
  w->cx = cx;
  w->cy = cy;
  if (pszName) w->text = pszName;
  // QWL_USER is always there; each further 4 bytes of window data are one more slot.
  if (wc.cbData > 4) w->words.assign((wc.cbData - 4 + 3) / 4, 0);
  w->surface = std::make_shared<SurfaceBox>();
  return w;
}

// Links a new window into the tree; 0 with the error recorded when it cannot be.
HWND Insert(std::unique_ptr<Window> w, HWND hwndParent, HWND hwndOwner, HWND insertBehind) {
  auto d = DesktopState().Lock();
  Window* parent = FindOrFail(*d, hwndParent ? hwndParent : HWND_OBJECT);
  if (!parent) return NULLHANDLE;
  if (hwndOwner != NULLHANDLE && !Find(*d, hwndOwner)) return Fail(PMERR_INVALID_HWND, NULLHANDLE);
  if (parent->destroying) return Fail(PMERR_INVALID_HWND, NULLHANDLE);
  w->parent = parent->hwnd;
  w->owner = hwndOwner;
  const HWND hwnd = Allocate(*d, std::move(w));
  if (hwnd == NULLHANDLE) return Fail(PMERR_NO_MEMORY, NULLHANDLE);
  LinkAt(*parent, hwnd, insertBehind ? insertBehind : HWND_TOP);
  return hwnd;
}

void Refuse(HWND hwnd) {
  std::vector<HWND> children;
  {
    auto d = DesktopState().Lock();
    if (Window* w = FindReal(*d, hwnd)) children = w->children;
  }
  for (HWND child : children) WinDestroyWindow(child);
  Discard(hwnd);
  SetLastError(PMERR_WINDOW_REFUSED);
}

}  // namespace

}  // namespace plat::core

using namespace plat::core;

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
  if (plat::FailpointHit("WinCreateWindow")) return NULLHANDLE;
  if (!Ctx().queue) return Fail(PMERR_NO_MSG_QUEUE, NULLHANDLE);
  WindowClass wc;
  if (!LookupClass(pszClass, &wc)) return Fail(PMERR_CLASS_NOT_FOUND, NULLHANDLE);
  const HWND hwnd = Insert(NewWindow(wc, pszName, flStyle, x, y, cx, cy, id), hwndParent, hwndOwner,
                           hwndInsertBehind);
  if (hwnd == NULLHANDLE) return NULLHANDLE;

  CREATESTRUCT cs{};
  cs.pPresParams = pPresParams;
  cs.pCtlData = pCtlData;
  cs.id = id;
  cs.hwndInsertBehind = hwndInsertBehind;
  cs.hwndOwner = hwndOwner;
  cs.cy = cy;
  cs.cx = cx;
  cs.y = y;
  cs.x = x;
  cs.flStyle = flStyle;
  cs.pszText = pszName;
  cs.pszClass = pszClass;
  cs.hwndParent = hwndParent;
  if (CallProc(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs)) != nullptr) {
    Refuse(hwnd);
    return NULLHANDLE;
  }
  if (!WinIsWindow(NULLHANDLE, hwnd)) return Fail(PMERR_WINDOW_DESTROYED, NULLHANDLE);
  if (cx != 0 || cy != 0) {
    CallProc(hwnd, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(cx, cy));
  }
  InvalidateWindow(hwnd, false);
  if (flStyle & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
  return hwnd;
}
