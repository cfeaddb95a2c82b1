// What the compositor draws: the shown windows bottom to top, each clipped to its parents, with
// overlays (menus, message boxes, the window list) after everything else, in the order they were
// last shown, clipped to the screen only; and the reverse question, which window lies under a
// screen cell.
#include <algorithm>

#include "core/core.h"

namespace plat::core {
namespace {

CellRect Intersect(const CellRect& a, const CellRect& b) {
  const int c0 = std::max(a.col, b.col);
  const int r0 = std::max(a.row, b.row);
  const int c1 = std::min(a.col + a.cols, b.col + b.cols);
  const int r1 = std::min(a.row + a.rows, b.row + b.rows);
  return CellRect{c0, r0, std::max(0, c1 - c0), std::max(0, r1 - r0)};
}

struct Walk {
  Desktop& desktop;
  const ScreenSize& screen;
  std::vector<Layer>* out;               // layers, when collecting them
  std::vector<const Window*>& overlays;  // overlays found on the way
};

// Adds w (shown; an overlay only when `asOverlay`) and its shown descendants.
void AddTree(const Window& w, const CellRect& parentClip, bool asOverlay, Walk& walk) {
  if (!(w.style & WS_VISIBLE)) return;
  if (w.overlay && !asOverlay) {
    walk.overlays.push_back(&w);
    return;
  }
  const CellRect rect = ScreenCellsOf(walk.desktop, w, walk.screen);
  const CellRect clip = Intersect(rect, parentClip);
  if (walk.out && clip.cols > 0 && clip.rows > 0) walk.out->push_back(Layer{w.surface, rect, clip});
  for (HWND child : w.children) {
    if (const Window* c = FindReal(walk.desktop, child)) AddTree(*c, clip, false, walk);
  }
}

// Every overlay that is shown (its ancestors too), in drawing order.
std::vector<const Window*> ShownOverlays(Desktop& d, const ScreenSize& s) {
  std::vector<const Window*> overlays;
  Walk walk{d, s, nullptr, overlays};
  const CellRect screen{0, 0, s.cols, s.rows};
  for (HWND top : d.desktop.children) {
    if (const Window* w = FindReal(d, top)) AddTree(*w, screen, false, walk);
  }
  // Overlays inside overlays are found while walking the outer ones.
  for (size_t i = 0; i < overlays.size(); ++i) {
    std::vector<const Window*> inner;
    Walk sub{d, s, nullptr, inner};
    for (HWND child : overlays[i]->children) {
      if (const Window* c = FindReal(d, child)) AddTree(*c, screen, false, sub);
    }
    overlays.insert(overlays.end(), inner.begin(), inner.end());
  }
  std::stable_sort(overlays.begin(), overlays.end(),
                   [](const Window* a, const Window* b) { return a->overlaySeq < b->overlaySeq; });
  return overlays;
}

// The deepest shown window under the cell inside w (an overlay only when `asOverlay`), or 0.
HWND HitIn(Desktop& d, const Window& w, const CellRect& parentClip, int col, int row,
           bool asOverlay, const ScreenSize& s) {
  if (!(w.style & WS_VISIBLE) || (w.overlay && !asOverlay)) return NULLHANDLE;
  const CellRect clip = Intersect(ScreenCellsOf(d, w, s), parentClip);
  if (!clip.Contains(col, row)) return NULLHANDLE;
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    if (const Window* c = FindReal(d, *it)) {
      if (HWND hit = HitIn(d, *c, clip, col, row, false, s)) return hit;
    }
  }
  return w.hwnd;
}

}  // namespace
}  // namespace plat::core

namespace plat {

using namespace core;

std::vector<Layer> VisibleLayers() {
  const ScreenSize s = CurrentScreen();
  std::vector<Layer> layers;
  auto d = DesktopState().Lock();
  const CellRect screen{0, 0, s.cols, s.rows};
  std::vector<const Window*> ignored;
  Walk walk{*d, s, &layers, ignored};
  for (HWND top : d->desktop.children) {
    if (const Window* w = FindReal(*d, top)) AddTree(*w, screen, false, walk);
  }
  for (const Window* overlay : ShownOverlays(*d, s)) {
    std::vector<const Window*> inner;
    Walk sub{*d, s, &layers, inner};
    AddTree(*overlay, screen, true, sub);
  }
  return layers;
}

HWND WindowFromScreenCell(int col, int row) {
  const ScreenSize s = CurrentScreen();
  auto d = DesktopState().Lock();
  const CellRect screen{0, 0, s.cols, s.rows};
  const std::vector<const Window*> overlays = ShownOverlays(*d, s);
  for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
    if (HWND hit = HitIn(*d, **it, screen, col, row, true, s)) return hit;
  }
  const auto& tops = d->desktop.children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (const Window* w = FindReal(*d, *it)) {
      if (HWND hit = HitIn(*d, *w, screen, col, row, false, s)) return hit;
    }
  }
  return NULLHANDLE;
}

void FocusCursor(int* col, int* row) {
  *col = -1;
  *row = -1;
  const ScreenSize s = CurrentScreen();
  std::shared_ptr<SurfaceBox> box;
  CellRect rect;
  {
    auto d = DesktopState().Lock();
    Window* w = FindReal(*d, d->focus);
    if (!w || !IsShown(*d, *w)) return;
    box = w->surface;
    rect = ScreenCellsOf(*d, *w, s);
  }
  // The surface lock is taken only after the desktop lock is released.
  const SurfaceBox::Locked locked = box->Lock();
  const Surface& surface = *locked;
  if (surface.cursorCol < 0 || surface.cursorRow < 0) return;
  if (surface.cursorCol >= rect.cols || surface.cursorRow >= rect.rows) return;
  *col = rect.col + surface.cursorCol;
  *row = rect.row + surface.cursorRow;
}

}  // namespace plat
