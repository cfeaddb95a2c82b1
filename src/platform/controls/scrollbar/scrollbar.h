// The scroll bar every scrolling view of the desktop draws: the container's views, the window
// list, a menu level taller than the screen. A bar is a line of cells along one edge of the view:
// an arrow at each end (when there is room for them and a thumb), between them the trough, and
// in the trough the thumb, whose place shows the position and whose length the visible share.
//
// The model is pure arithmetic on three counts the view keeps anyway (how many rows or columns
// there are, how many are shown, the first shown), so a bar costs the same for ten records as
// for a million. It knows nothing of windows and is tested by tables alone; the views call
// DrawBar to draw it and PartAt / the drag helpers to answer the mouse.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace plat::scroll {

// What a view shows along one direction: `total` rows (or columns), `visible` of them from
// `first` on.
struct Extent {
  int64_t total = 0;
  int64_t visible = 0;
  int64_t first = 0;
};

// A bar is drawn only where there is more than is shown.
inline bool Needed(const Extent& e) { return e.total > e.visible; }

// The furthest `first` can go: the last rows shown at the end.
int64_t MaxFirst(const Extent& e);

// Where the pieces of a bar `cells` long lie, in cells from its start (top or left).
struct Layout {
  bool arrows = false;  // an arrow at each end (bars of 4 cells and more)
  int trackStart = 0;   // the trough: [trackStart, trackStart + track)
  int track = 0;
  int thumbStart = 0;  // the thumb, inside the trough: [thumbStart, thumbStart + thumbLen)
  int thumbLen = 0;
};
Layout LayOut(const Extent& e, int cells);

// What a cell of the bar does to a press of the mouse button.
enum class Part { None, StepBack, PageBack, Thumb, PageForward, StepForward };
Part PartAt(const Extent& e, int cells, int cell);

// The first row a press on `part` scrolls to: an arrow steps by one, the trough pages by the
// visible rows less one (one row stays in sight, as with the Page keys); the thumb and None keep
// the position. Always within [0, MaxFirst].
int64_t Press(const Extent& e, Part part);

// Dragging the thumb: a press at bar cell `cell` on the thumb grabs it `GrabOffset` cells from
// its start; moving the pointer to bar cell `to` then puts the thumb's start at `to - grab` and
// answers the first row that thumb position stands for (within [0, MaxFirst]; the thumb's ends
// stand for the top and the end).
int GrabOffset(const Extent& e, int cells, int cell);
int64_t DragTo(const Extent& e, int cells, int grab, int to);

// Draws a bar `cells` long from (col, row) downwards (vertical) or rightwards, in `role`: arrows
// ▲▼ or ◂▸, trough ░, thumb █ (the terminal's ASCII stand-ins: ^ v < >, : and #).
void DrawBar(Surface& s, int col, int row, int cells, bool vertical, const Extent& e, Role role);

}  // namespace plat::scroll
