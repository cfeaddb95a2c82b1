// Painting: invalid windows wait in their thread's queue until WinGetMsg hands out WM_PAINT; the
// procedure paints through a PaintScope, which sizes the window's surface to the window, holds
// the surface lock while it paints, and validates the window and marks the screen dirty when it
// ends.
#include "core/core.h"
#include "display/display.h"

namespace plat::core {

void InvalidateWindow(HWND hwnd, bool children) {
  std::vector<std::pair<HWND, std::shared_ptr<Queue>>> targets;
  {
    auto d = DesktopState().Lock();
    std::vector<HWND> todo{hwnd};
    while (!todo.empty()) {
      const HWND h = todo.back();
      todo.pop_back();
      Window* w = FindReal(*d, h);
      if (!w) continue;
      targets.emplace_back(h, w->queue);
      if (children) todo.insert(todo.end(), w->children.begin(), w->children.end());
    }
  }
  for (auto& [h, q] : targets) q->Invalidate(h);
}

}  // namespace plat::core

namespace plat {

using namespace core;

void InvalidateFrom(HWND hwnd, Clock::time_point due) {
  if (std::shared_ptr<Queue> q = QueueOf(hwnd)) q->InvalidateFrom(hwnd, due);
}

PaintScope::PaintScope(HWND hwnd) : PaintScope(hwnd, 0, -1) {}

PaintScope::PaintScope(HWND hwnd, int fromRow, int toRow) : hwnd_(hwnd) {
  const ScreenSize s = CurrentScreen();
  CellRect r;
  {
    auto d = DesktopState().Lock();
    Window* w = FindReal(*d, hwnd);
    if (!w) {
      SetLastError(PMERR_INVALID_HWND);
      return;
    }
    box_ = w->surface;
    r = ScreenCellsOf(*d, *w, s);
  }
  surface_.emplace(box_->Lock());
  Surface& surface = **surface_;
  resized_ = surface.cols() != r.cols || surface.rows() != r.rows;
  whole_ = toRow < 0 || resized_;
  if (whole_) {
    before_ = surface;
  } else {
    fromRow_ = fromRow;
    before_ = surface.RowsCopy(fromRow, toRow);
  }
  if (resized_) surface.Resize(r.cols, r.rows);
}

PaintScope::~PaintScope() {
  if (!box_) return;
  if (whole_) {
    (*surface_)->MarkRepaintedFrom(before_);
  } else {
    (*surface_)->MarkRowsRepaintedFrom(before_, fromRow_);
  }
  surface_.reset();  // the surface lock goes before the window core is called
  if (std::shared_ptr<Queue> q = QueueOf(hwnd_)) q->Validate(hwnd_);
  display::MarkDirty();
}

Surface& PaintScope::surface() {
  static thread_local Surface none;  // for a scope on a window that is gone
  return surface_ ? **surface_ : none;
}

}  // namespace plat

using namespace plat::core;

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
  (void)prcl;  // a window is always painted whole
  if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP) {
    std::vector<HWND> tops;
    {
      auto d = DesktopState().Lock();
      tops = d->desktop.children;
    }
    for (HWND top : tops) InvalidateWindow(top, true);
    plat::display::MarkDirty();
    return TRUE;
  }
  {
    auto d = DesktopState().Lock();
    if (!FindOrFail(*d, hwnd, Roots::Invalid)) return FALSE;
  }
  InvalidateWindow(hwnd, fIncludeChildren != FALSE);
  return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
  std::vector<HWND> subtree;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
    if (!w) return FALSE;
    if (w->queue->owner != std::this_thread::get_id()) return TRUE;  // its own thread paints it
    std::vector<HWND> todo{hwnd};
    while (!todo.empty()) {
      const HWND h = todo.back();
      todo.pop_back();
      subtree.push_back(h);
      if (Window* cur = FindReal(*d, h))
        todo.insert(todo.end(), cur->children.begin(), cur->children.end());
    }
  }
  std::shared_ptr<Queue> q = Ctx().queue;
  for (HWND h : subtree) {
    if (!q || !q->IsInvalid(h)) continue;
    q->Validate(h);
    CallProc(h, WM_PAINT, MPVOID, MPVOID);
  }
  return TRUE;
}
