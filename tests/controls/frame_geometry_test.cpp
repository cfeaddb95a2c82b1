// Where the parts of a frame lie and which rectangles the frame chooses for itself.
#include <gtest/gtest.h>

#include "controls/frame/frame.h"
#include "support/printers.h"

namespace plat::frame {
namespace {

constexpr ULONG kProgramFlags =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;

TEST(FrameLayout, ClientFillsAllButTitleRowAndBorders) {
  struct Case {
    const char* name;
    ULONG flags;
    State state;
    CellRect client;
  } cases[] = {
      {"title and size border", kProgramFlags, State::Normal, {1, 1, 38, 8}},
      {"maximized keeps the border", kProgramFlags, State::Maximized, {1, 1, 38, 8}},
      {"title only", FCF_TITLEBAR, State::Normal, {0, 1, 40, 9}},
      {"border only", FCF_BORDER, State::Normal, {1, 1, 38, 8}},
      {"no frame controls", 0, State::Normal, {0, 0, 40, 10}},
      {"minimized has no client rows", kProgramFlags, State::Minimized, {0, 1, 40, 0}},
  };
  for (const Case& c : cases) {
    const Layout l = ComputeLayout(c.flags, c.state, 40, 10);
    EXPECT_EQ(l.client, c.client) << c.name;
  }
}

TEST(FrameLayout, ButtonsAndTitleDoNotOverlap) {
  const Layout l = ComputeLayout(kProgramFlags, State::Normal, 40, 10);
  EXPECT_EQ(l.sysCol, 0);
  EXPECT_EQ(l.maxCol, 37);
  EXPECT_EQ(l.minCol, 34);
  EXPECT_GE(l.titleCol, l.sysCol + kButtonCols);
  EXPECT_LE(l.titleCol + l.titleCols, l.minCol);
  EXPECT_GT(l.titleCols, 0);

  // Too narrow for the buttons: they go, the title keeps a cell.
  const Layout tiny = ComputeLayout(kProgramFlags, State::Normal, 4, 3);
  EXPECT_EQ(tiny.minCol, -1);
  EXPECT_EQ(tiny.maxCol, -1);
  EXPECT_GE(tiny.titleCols, 0);
}

TEST(FrameHitTest, EveryPartOfTheFrame) {
  const Layout l = ComputeLayout(kProgramFlags, State::Normal, 40, 10);
  struct Case {
    int col, row;
    Hit hit;
  } cases[] = {
      {0, 0, Hit::SysMenu},      {2, 0, Hit::SysMenu},    {3, 0, Hit::Title},
      {20, 0, Hit::Title},       {34, 0, Hit::MinButton}, {36, 0, Hit::MinButton},
      {37, 0, Hit::MaxButton},   {39, 0, Hit::MaxButton}, {0, 5, Hit::Left},
      {39, 5, Hit::Right},       {20, 9, Hit::Bottom},    {0, 9, Hit::BottomLeft},
      {39, 9, Hit::BottomRight}, {20, 5, Hit::Inside},    {40, 5, Hit::None},
      {-1, 0, Hit::None},        {5, 10, Hit::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTest(l, State::Normal, c.col, c.row), c.hit) << c.col << "," << c.row;

  // A minimized bar is all title: its buttons work, nothing resizes.
  const Layout bar = ComputeLayout(kProgramFlags, State::Minimized, kMinimizedCols, 1);
  EXPECT_EQ(HitTest(bar, State::Minimized, 0, 0), Hit::SysMenu);
  EXPECT_EQ(HitTest(bar, State::Minimized, 10, 0), Hit::Title);
  EXPECT_EQ(HitTest(bar, State::Minimized, kMinimizedCols - 1, 0), Hit::MaxButton);
}

TEST(FrameCascade, EachFrameOneTitleLowerAndTwoColumnsRightThenWraps) {
  int next = 0;
  const CellRect a = CascadeRect(next, 120, 40, 40, &next);
  const CellRect b = CascadeRect(next, 120, 40, 40, &next);
  const CellRect c = CascadeRect(next, 120, 40, 40, &next);
  EXPECT_EQ(a, (plat::CellRect{0, 0, 90, 30}));
  EXPECT_EQ(b, (plat::CellRect{2, 1, 90, 30}));
  EXPECT_EQ(c, (plat::CellRect{4, 2, 90, 30}));

  // Index 10 still ends on the last row; index 11 would pass it: back to the top left.
  EXPECT_EQ(CascadeRect(10, 120, 40, 40, &next), (plat::CellRect{20, 10, 90, 30}));
  next = 11;
  const CellRect wrapped = CascadeRect(next, 120, 40, 40, &next);
  EXPECT_EQ(wrapped, (plat::CellRect{0, 0, 90, 30}));
  EXPECT_EQ(next, 1);

  // A screen smaller than the minimum frame: the frame still has the minimum size (drawn clipped
  // until the screen grows), and the next one starts at the top left again.
  const CellRect small = CascadeRect(0, 10, 3, 3, &next);
  EXPECT_EQ(small, (plat::CellRect{0, 0, kMinCols, kMinRows}));
  const CellRect second = CascadeRect(next, 10, 3, 3, &next);
  EXPECT_EQ(second, (plat::CellRect{0, 0, kMinCols, kMinRows}));

  // With the hint row the cascade ends a row sooner; the frames keep their size.
  EXPECT_EQ(CascadeRect(9, 120, 40, 39, &next), (plat::CellRect{18, 9, 90, 30}));
  EXPECT_EQ(CascadeRect(10, 120, 40, 39, &next), (plat::CellRect{0, 0, 90, 30}));
  EXPECT_EQ(next, 1);
}

TEST(FrameRects, KeepOnScreenAndMinimizedSlots) {
  struct Case {
    CellRect in, out;
  } cases[] = {
      {{0, 0, 50, 20}, {0, 0, 50, 20}},      // already on screen
      {{70, 30, 50, 20}, {30, 20, 50, 20}},  // pushed back in
      {{-5, -2, 50, 20}, {0, 0, 50, 20}},
      {{10, 10, 200, 90}, {0, 0, 200, 90}},  // larger than the screen: kept, at the corner
      {{70, 10, 90, 20}, {0, 10, 90, 20}},   // too wide only: moved left, row kept
      {{0, 0, 1, 1}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const CellRect got = KeepOnScreen(c.in, 80, 40);
    EXPECT_EQ(got, c.out) << "from " << ::testing::PrintToString(c.in);
  }
  EXPECT_EQ(MinimizedRect(0, 80, 40), (plat::CellRect{0, 39, kMinimizedCols, 1}));
  EXPECT_EQ(MinimizedRect(2, 80, 40), (plat::CellRect{2 * kMinimizedCols, 39, kMinimizedCols, 1}));
  // Three bars fill the bottom row of 80 columns; the fourth goes one row up.
  EXPECT_EQ(MinimizedRect(3, 80, 40), (plat::CellRect{0, 38, kMinimizedCols, 1}));
  // A screen narrower than a bar: the bars keep their width, one to a row; a screen of one row
  // puts them all on it.
  EXPECT_EQ(MinimizedRect(1, 10, 5), (plat::CellRect{0, 3, kMinimizedCols, 1}));
  EXPECT_EQ(MinimizedRect(2, 1, 1), (plat::CellRect{0, 0, kMinimizedCols, 1}));
}

TEST(FrameRects, FitOnScreenMovesAndShrinksANormalFrameOntoTheScreen) {
  struct Case {
    CellRect own;
    int cols, rows;
    CellRect shown;
  } cases[] = {
      {{10, 5, 50, 20}, 80, 40, {10, 5, 50, 20}},           // fits: where it is
      {{70, 30, 50, 20}, 80, 40, {30, 20, 50, 20}},         // moved only
      {{10, 10, 200, 90}, 80, 40, {0, 0, 80, 40}},          // larger than the screen: the screen
      {{70, 10, 90, 20}, 80, 40, {0, 10, 80, 20}},          // too wide only: row and height kept
      {{5, 30, 40, 30}, 80, 20, {5, 0, 40, 20}},            // too high only
      {{3, 3, 50, 20}, 10, 3, {0, 0, kMinCols, kMinRows}},  // below the minimum: that, clipped
      {{3, 3, 8, 2}, 4, 1, {0, 0, 8, 2}},  // a frame made smaller than the minimum keeps its size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitOnScreen(c.own, c.cols, c.rows), c.shown)
        << ::testing::PrintToString(c.own) << " on " << c.cols << "x" << c.rows;
  }
}

TEST(FrameRects, ResizeByEdgeKeepsTheMinimumAndTheOppositeEdge) {
  const CellRect start{10, 5, 40, 12};
  struct Case {
    Hit edge;
    int dc, dr;
    CellRect out;
  } cases[] = {
      {Hit::Right, 5, 3, {10, 5, 45, 12}},
      {Hit::Bottom, 5, 3, {10, 5, 40, 15}},
      {Hit::BottomRight, -4, -2, {10, 5, 36, 10}},
      {Hit::Left, 4, 0, {14, 5, 36, 12}},  // right edge stays at 50
      {Hit::BottomLeft, 30, -30, {30, 5, kMinCols, kMinRows}},
      {Hit::Right, -100, 0, {10, 5, kMinCols, 12}},
  };
  for (const Case& c : cases) {
    const CellRect got = ResizeByEdge(start, c.edge, c.dc, c.dr);
    EXPECT_EQ(got, c.out) << "edge " << static_cast<int>(c.edge);
  }
}

}  // namespace
}  // namespace plat::frame
