// Window destruction, on the window's own thread only. WM_DESTROY goes to the window and then to
// its children (each before its own children), while all of them are still valid, so that a
// procedure can still talk to its children in WM_DESTROY. Then the windows leave the tree, their
// control data is destroyed, and their handles are freed: a send still waiting for any of them
// returns 0 with PMERR_WINDOW_DESTROYED.
#include <algorithm>

#include "core/core.h"
#include "display/display.h"
#include "kernel/failpoint.h"

namespace plat::core {
namespace {

// The window and its descendants, each before its own children. Marks them destroying.
void CollectSubtree(Desktop& d, HWND hwnd, std::vector<HWND>& out) {
  Window* w = FindReal(d, hwnd);
  if (!w || w->destroying) return;
  w->destroying = true;
  out.push_back(hwnd);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) CollectSubtree(d, *it, out);
}

// Clears focus, activation and capture that lie inside the subtree; true when the active
// window was among them.
bool ForgetStateIn(Desktop& d, const std::vector<HWND>& gone) {
  auto in = [&](HWND h) { return std::find(gone.begin(), gone.end(), h) != gone.end(); };
  const bool activeGone = d.active != NULLHANDLE && in(d.active);
  if (activeGone) d.active = NULLHANDLE;
  if (d.focus != NULLHANDLE && in(d.focus)) d.focus = NULLHANDLE;
  if (d.capture != NULLHANDLE && in(d.capture)) d.capture = NULLHANDLE;
  return activeGone;
}

}  // namespace

void Discard(HWND hwnd) {
  std::unique_ptr<Window> w;
  {
    auto d = DesktopState().Lock();
    Window* found = FindReal(*d, hwnd);
    if (!found) return;
    Unlink(*d, *found);
    w = Release(*d, hwnd);
  }
  if (w->queue) {
    FailSends(w->queue->TakeSent(hwnd), PMERR_WINDOW_DESTROYED);
    w->queue->RemovePosted(hwnd);
  }
  w->control.reset();  // outside the desktop lock: a control may call the API as it goes
}

void DestroyWindowsOf(Queue* q) {
  // The windows of this queue whose parent belongs to another queue (or is a root).
  std::vector<HWND> tops;
  {
    auto d = DesktopState().Lock();
    for (const Desktop::Slot& slot : d->slots) {
      const Window* w = slot.window.get();
      if (!w || w->queue.get() != q) continue;
      const Window* parent = FindReal(*d, w->parent);
      if (!parent || parent->queue.get() != q) tops.push_back(w->hwnd);
    }
  }
  for (HWND hwnd : tops) WinDestroyWindow(hwnd);
}

}  // namespace plat::core

using namespace plat::core;

BOOL WinDestroyWindow(HWND hwnd) {
  if (plat::FailpointHit("WinDestroyWindow")) return FALSE;
  std::vector<HWND> subtree;
  bool activeGone = false;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwnd, Roots::Refused);
    if (!w) return FALSE;
    if (w->queue->owner != std::this_thread::get_id()) return Fail(PMERR_NOT_OWNER_THREAD, FALSE);
    if (w->destroying) return TRUE;  // already on its way (a WM_DESTROY handler asking again)
    CollectSubtree(*d, hwnd, subtree);
    activeGone = ForgetStateIn(*d, subtree);
  }
  for (HWND h : subtree) SendInternal(h, WM_DESTROY, MPVOID, MPVOID);
  // Children first out of the tree, so that no handle of the subtree outlives its parent's.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) Discard(*it);
  plat::display::MarkDirty();
  AfterDestroy(activeGone);
  return TRUE;
}
