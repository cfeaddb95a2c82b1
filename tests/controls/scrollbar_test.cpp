// The scroll bar's model: where the thumb lies and how long it is, what a press on each part
// does, and dragging the thumb; all by tables of pictures of the bar.
#include "controls/scrollbar/scrollbar.h"

#include <gtest/gtest.h>

#include <string>

namespace plat::scroll {
namespace {

// The bar as a line of characters: < and > the arrows, # the thumb, . the trough.
std::string Picture(const Extent& e, int cells) {
  const Layout l = LayOut(e, cells);
  std::string out;
  for (int i = 0; i < cells; ++i) {
    if (l.arrows && i == 0) {
      out += '<';
    } else if (l.arrows && i == cells - 1) {
      out += '>';
    } else {
      out += i >= l.thumbStart && i < l.thumbStart + l.thumbLen ? '#' : '.';
    }
  }
  return out;
}

struct LayoutCase {
  const char* what;
  Extent e;
  int cells;
  const char* bar;
};

const LayoutCase kLayouts[] = {
    {"a tenth shown, at the top", {100, 10, 0}, 12, "<#.........>"},
    {"a tenth shown, at the end", {100, 10, 90}, 12, "<.........#>"},
    {"a tenth shown, in the middle", {100, 10, 45}, 12, "<.....#....>"},
    {"one row down is not the top", {100, 10, 1}, 12, "<.#........>"},
    {"one row short of the end is not the end", {100, 10, 89}, 12, "<........#.>"},
    {"half shown: half the trough", {20, 10, 0}, 12, "<#####.....>"},
    {"half shown, at the end", {20, 10, 10}, 12, "<.....#####>"},
    {"a million rows, in the middle", {1000000, 10, 500000}, 22, "<..........#.........>"},
    {"a million rows, at the end", {1000000, 10, 999990}, 22, "<...................#>"},
    {"a short bar has no arrows", {10, 5, 0}, 3, "##."},
    {"a position past the end shows the end", {10, 5, 9}, 6, "<..##>"},
    {"nothing shown still shows a thumb", {10, 0, 0}, 6, "<#...>"},
    {"everything shown: the thumb fills the trough", {5, 5, 0}, 6, "<####>"},
    {"a bar of one cell", {100, 10, 50}, 1, "#"},
};

TEST(ScrollBarModel, TheThumbShowsThePositionAndTheVisibleShare) {
  for (const LayoutCase& c : kLayouts) {
    EXPECT_EQ(Picture(c.e, c.cells), c.bar) << c.what;
  }
}

TEST(ScrollBarModel, ABarIsNeededOnlyWhenThereIsMoreThanIsShown) {
  EXPECT_FALSE(Needed({10, 10, 0}));
  EXPECT_FALSE(Needed({0, 10, 0}));
  EXPECT_TRUE(Needed({11, 10, 0}));
  EXPECT_EQ(MaxFirst({11, 10, 0}), 1);
  EXPECT_EQ(MaxFirst({5, 10, 0}), 0);
}

// A press on each cell of "<.#######.......>" (16 rows of 100 shown from 20, 17 cells).
struct PressCase {
  const char* what;
  Extent e;
  int cell;
  Part part;
  int64_t first;  // after the press
};

const PressCase kPresses[] = {
    {"the top arrow steps back", {100, 16, 20}, 0, Part::StepBack, 19},
    {"the bottom arrow steps on", {100, 16, 20}, 16, Part::StepForward, 21},
    {"the trough above the thumb pages back", {100, 16, 20}, 1, Part::PageBack, 5},
    {"the trough below the thumb pages on", {100, 16, 20}, 12, Part::PageForward, 35},
    {"the thumb keeps the position", {100, 16, 20}, 4, Part::Thumb, 20},
    {"paging back stops at the top", {100, 16, 3}, 15, Part::PageForward, 18},
    {"stepping back at the top stays", {100, 16, 0}, 0, Part::StepBack, 0},
    {"stepping on at the end stays", {100, 16, 84}, 16, Part::StepForward, 84},
    {"paging on stops at the end", {100, 16, 80}, 1, Part::PageBack, 65},
    {"a cell past the bar does nothing", {100, 16, 20}, 17, Part::None, 20},
    {"a page of one row still moves", {100, 1, 20}, 10, Part::PageForward, 21},
};

TEST(ScrollBarModel, APressStepsAtTheArrowsAndPagesInTheTrough) {
  for (const PressCase& c : kPresses) {
    const Part part = PartAt(c.e, 17, c.cell);
    EXPECT_EQ(part, c.part) << c.what << ": " << Picture(c.e, 17);
    EXPECT_EQ(Press(c.e, part), c.first) << c.what;
  }
}

// Dragging the thumb: grabbed at one cell, moved to others; each step shows the bar after it.
struct DragCase {
  const char* what;
  Extent e;
  int grabAt;
  int to;
  int64_t first;
  const char* bar;  // with the new first
};

const DragCase kDrags[] = {
    {"down by three cells", {20, 10, 0}, 3, 6, 6, "<...#####..>"},
    {"to the end and past it", {20, 10, 0}, 1, 30, 10, "<.....#####>"},
    {"back to the top and above it", {20, 10, 10}, 8, -5, 0, "<#####.....>"},
    {"grabbed at its last cell", {20, 10, 0}, 5, 7, 4, "<..#####...>"},
    {"a million rows, to the middle", {1000000, 10, 0}, 1, 11, 526311, "<..........#.........>"},
    {"a million rows, to the last cell", {1000000, 10, 0}, 1, 20, 999990, "<...................#>"},
    {"a thumb that fills the trough does not move", {101, 100, 0}, 2, 5, 0, "<#########>"},
};

TEST(ScrollBarModel, DraggingTheThumbMovesTheViewWithIt) {
  for (const DragCase& c : kDrags) {
    const int cells = static_cast<int>(std::string(c.bar).size());
    ASSERT_EQ(PartAt(c.e, cells, c.grabAt), Part::Thumb) << c.what << ": " << Picture(c.e, cells);
    const int grab = GrabOffset(c.e, cells, c.grabAt);
    const int64_t first = DragTo(c.e, cells, grab, c.to);
    EXPECT_EQ(first, c.first) << c.what;
    Extent after = c.e;
    after.first = first;
    EXPECT_EQ(Picture(after, cells), c.bar) << c.what;
  }
}

// Wherever the thumb is put, the view it scrolls to draws the thumb there again: a drag never
// makes the thumb jump away from the pointer.
TEST(ScrollBarModel, TheThumbStaysWhereItIsDragged) {
  const Extent extents[] = {{100, 10, 0}, {1000000, 23, 0}, {37, 12, 0}, {500, 499, 0}};
  for (const Extent& e : extents) {
    for (int cells : {5, 12, 23, 60}) {
      const Layout l = LayOut(e, cells);
      for (int start = l.trackStart; start + l.thumbLen <= l.trackStart + l.track; ++start) {
        Extent after = e;
        after.first = DragTo(e, cells, 0, start);
        if (MaxFirst(e) < l.track - l.thumbLen) continue;  // fewer positions than cells
        EXPECT_EQ(LayOut(after, cells).thumbStart, start)
            << e.total << "/" << e.visible << " in " << cells << " cells";
      }
    }
  }
}

}  // namespace
}  // namespace plat::scroll
