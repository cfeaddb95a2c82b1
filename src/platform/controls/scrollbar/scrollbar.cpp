// The scroll bar's arithmetic and drawing (see scrollbar.h).
#include "controls/scrollbar/scrollbar.h"

#include <algorithm>

namespace plat::scroll {

namespace {

constexpr int kArrowMinCells = 4;  // below this the whole bar is trough: a thumb needs room

constexpr char32_t kUp = U'\u25B2';      // ▲
constexpr char32_t kDown = U'\u25BC';    // ▼
constexpr char32_t kLeft = U'\u25C2';    // ◂ (not ◀, which some terminals draw as a wide emoji)
constexpr char32_t kRight = U'\u25B8';   // ▸
constexpr char32_t kTrough = U'\u2591';  // ░
constexpr char32_t kThumb = U'\u2588';   // █

int64_t Clamp(const Extent& e, int64_t first) { return std::clamp<int64_t>(first, 0, MaxFirst(e)); }

}  // namespace

int64_t MaxFirst(const Extent& e) {
  return std::max<int64_t>(0, e.total - std::max<int64_t>(0, e.visible));
}

Layout LayOut(const Extent& e, int cells) {
  Layout l;
  if (cells <= 0) return l;
  l.arrows = cells >= kArrowMinCells;
  l.trackStart = l.arrows ? 1 : 0;
  l.track = cells - (l.arrows ? 2 : 0);
  l.thumbStart = l.trackStart;
  l.thumbLen = l.track;
  if (!Needed(e) || e.total <= 0) return l;
  const int64_t visible = std::max<int64_t>(0, e.visible);
  // Rounded to the nearest cell, never less than one: the thumb must be there to be seen.
  const int64_t len = (static_cast<int64_t>(l.track) * visible * 2 + e.total) / (e.total * 2);
  l.thumbLen = static_cast<int>(std::clamp<int64_t>(len, 1, l.track));
  const int room = l.track - l.thumbLen;
  const int64_t maxFirst = MaxFirst(e);
  const int64_t first = Clamp(e, e.first);
  int start = maxFirst == 0 ? 0 : static_cast<int>((first * room + maxFirst / 2) / maxFirst);
  // Only the very top and the very end put the thumb against an end of the trough, so that a
  // view scrolled by one row out of a million does not look as if it were at its top.
  if (room >= 2 && first > 0 && first < maxFirst) start = std::clamp(start, 1, room - 1);
  l.thumbStart = l.trackStart + start;
  return l;
}

Part PartAt(const Extent& e, int cells, int cell) {
  if (cell < 0 || cell >= cells) return Part::None;
  const Layout l = LayOut(e, cells);
  if (l.arrows && cell == 0) return Part::StepBack;
  if (l.arrows && cell == cells - 1) return Part::StepForward;
  if (cell < l.thumbStart) return Part::PageBack;
  if (cell < l.thumbStart + l.thumbLen) return Part::Thumb;
  return Part::PageForward;
}

int64_t Press(const Extent& e, Part part) {
  const int64_t page = std::max<int64_t>(1, e.visible - 1);
  const int64_t first = Clamp(e, e.first);
  switch (part) {
    case Part::StepBack:
      return Clamp(e, first - 1);
    case Part::StepForward:
      return Clamp(e, first + 1);
    case Part::PageBack:
      return Clamp(e, first - page);
    case Part::PageForward:
      return Clamp(e, first + page);
    case Part::Thumb:
    case Part::None:
      break;
  }
  return first;
}

int GrabOffset(const Extent& e, int cells, int cell) {
  const Layout l = LayOut(e, cells);
  return std::clamp(cell - l.thumbStart, 0, std::max(0, l.thumbLen - 1));
}

int64_t DragTo(const Extent& e, int cells, int grab, int to) {
  const Layout l = LayOut(e, cells);
  const int room = l.track - l.thumbLen;
  if (room <= 0) return Clamp(e, e.first);
  const int start = std::clamp(to - grab - l.trackStart, 0, room);
  const int64_t maxFirst = MaxFirst(e);
  return (start * maxFirst + room / 2) / room;
}

void DrawBar(Surface& s, int col, int row, int cells, bool vertical, const Extent& e, Role role) {
  const Layout l = LayOut(e, cells);
  for (int i = 0; i < cells; ++i) {
    char32_t ch = kTrough;
    if (l.arrows && i == 0) {
      ch = vertical ? kUp : kLeft;
    } else if (l.arrows && i == cells - 1) {
      ch = vertical ? kDown : kRight;
    } else if (i >= l.thumbStart && i < l.thumbStart + l.thumbLen) {
      ch = kThumb;
    }
    if (vertical) {
      s.Put(col, row + i, ch, role);
    } else {
      s.Put(col + i, row, ch, role);
    }
  }
}

}  // namespace plat::scroll
