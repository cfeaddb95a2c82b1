// Frames on a screen that changes its size: each keeps its own rectangle through every size,
// 1x1 included, is shown moved onto a screen too small for it, and has its rectangle back when
// the screen grows; maximized frames follow the screen, minimized bars the bottom row.
#include "controls/frame/frame.h"
#include "frame_fixture.h"

namespace frame_test {
namespace {

using plat::CellRect;

constexpr int kBar = plat::frame::kMinimizedCols;

class FrameResize : public FrameDesktop {
 protected:
  // Moves and sizes a frame as the program does, in desktop pixels on the fixture's screen.
  void Place(HWND frame, const CellRect& r) {
    OnUi([&] {
      WinSetWindowPos(frame, NULLHANDLE, r.col * 8, (kRows - r.row - r.rows) * 16, r.cols * 8,
                      r.rows * 16, SWP_MOVE | SWP_SIZE);
    });
  }
  void SetState(HWND frame, ULONG fl) {
    OnUi([&] { WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, fl); });
  }
  void ResizeTo(int cols, int rows) {
    desk.Resize(cols, rows);
    ASSERT_TRUE(desk.WaitIdle());
  }
  CellRect TopLevelRect(const std::string& title) {
    for (const plat::testing::TopWindow& w : desk.TopLevelWindows())
      if (w.visible && w.title == title) return w.rect;
    ADD_FAILURE() << "no window " << title;
    return CellRect{};
  }
  // The inside of a normal frame of this rectangle, as its client hears it in WM_SIZE.
  static std::pair<int, int> InsidePixels(const CellRect& r) {
    return {(r.cols - 2) * 8, (r.rows - 2) * 16};
  }
};

TEST_F(FrameResize, EveryFrameKeepsItsGeometryThroughShrinkingGrowingAndOneCell) {
  TestFrame big = MakeFrame("Big");      // the first cascading rectangle: (0,0) 90x30
  TestFrame moved = MakeFrame("Moved");  // placed by the program
  TestFrame max = MakeFrame("Max");
  TestFrame min = MakeFrame("Min");
  const CellRect bigOwn = Rect(big.frame);
  const CellRect movedOwn{60, 5, 50, 20};
  Place(moved.frame, movedOwn);
  const CellRect maxOwn = Rect(max.frame);
  const CellRect minOwn = Rect(min.frame);
  SetState(max.frame, SWP_MAXIMIZE);
  SetState(min.frame, SWP_MINIMIZE);
  ASSERT_EQ(bigOwn, (plat::CellRect{0, 0, 90, 30}));
  ASSERT_EQ(Rect(moved.frame), movedOwn);
  const int bigSizes = SizeCount(big.client);
  const int movedSizes = SizeCount(moved.client);
  const int minSizes = SizeCount(min.client);
  int maxSizes = SizeCount(max.client);

  struct Step {
    int cols, rows;
    CellRect big, moved, max, min;
  } steps[] = {
      // Smaller than Big: it keeps its size at its place, clipped; Moved moves in as far as it
      // must; Max takes the screen; Min's bar lies on the new bottom row. From 10 rows up the
      // bottom row is the hint row's: Max, Min and Moved stay above it.
      {60, 20, {0, 0, 90, 30}, {10, 0, 50, 20}, {0, 0, 60, 19}, {0, 18, kBar, 1}},
      {200, 60, {0, 0, 90, 30}, {60, 5, 50, 20}, {0, 0, 200, 59}, {0, 58, kBar, 1}},
      {1, 1, {0, 0, 90, 30}, {0, 0, 50, 20}, {0, 0, 1, 1}, {0, 0, kBar, 1}},
      {kCols,
       kRows,
       {0, 0, 90, 30},
       movedOwn,
       {0, 0, kCols, kWorkRows},
       {0, kWorkRows - 1, kBar, 1}},
      {100, 22, {0, 0, 90, 30}, {50, 1, 50, 20}, {0, 0, 100, 21}, {0, 20, kBar, 1}},
      {1, 40, {0, 0, 90, 30}, {0, 5, 50, 20}, {0, 0, 1, 39}, {0, 38, kBar, 1}},
      {120, 1, {0, 0, 90, 30}, {60, 0, 50, 20}, {0, 0, 120, 1}, {0, 0, kBar, 1}},
      // The least height with the hint row, and one row less: the row gives its row back.
      {100, 10, {0, 0, 90, 30}, {50, 0, 50, 20}, {0, 0, 100, 9}, {0, 8, kBar, 1}},
      {100, 9, {0, 0, 90, 30}, {50, 0, 50, 20}, {0, 0, 100, 9}, {0, 8, kBar, 1}},
      {kCols,
       kRows,
       {0, 0, 90, 30},
       movedOwn,
       {0, 0, kCols, kWorkRows},
       {0, kWorkRows - 1, kBar, 1}},
  };
  CellRect maxWas = Rect(max.frame);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
    ResizeTo(s.cols, s.rows);
    EXPECT_EQ(Rect(big.frame), s.big);
    EXPECT_EQ(Rect(moved.frame), s.moved);
    EXPECT_EQ(Rect(max.frame), s.max);
    EXPECT_EQ(Rect(min.frame), s.min);
    // The maximized client hears each real change of size, and only those.
    if (Rect(max.frame) != maxWas) ++maxSizes;
    maxWas = Rect(max.frame);
    EXPECT_EQ(SizeCount(max.client), maxSizes);
    // The screen is drawn at its new size, the maximized frame's title on top (where the
    // minimized bar, above it, leaves it room).
    const plat::Surface screen = desk.Screen();
    EXPECT_EQ(screen.cols(), s.cols);
    EXPECT_EQ(screen.rows(), s.rows);
    if (s.cols >= 7 && s.rows > 1) {
      EXPECT_EQ(desk.Row(0).substr(0, 7), "[-] Max");
    }
  }
  // Frames that kept their size were never resized.
  EXPECT_EQ(SizeCount(big.client), bigSizes);
  EXPECT_EQ(SizeCount(moved.client), movedSizes);
  EXPECT_EQ(SizeCount(min.client), minSizes);

  // Restored while the screen is one cell, each frame has its own rectangle, moved onto the
  // screen; when the screen grows again it is where it was.
  ResizeTo(1, 1);
  SetState(max.frame, SWP_RESTORE);
  SetState(min.frame, SWP_RESTORE);
  EXPECT_EQ(Rect(max.frame), (plat::CellRect{0, 0, maxOwn.cols, maxOwn.rows}));
  EXPECT_EQ(Rect(min.frame), (plat::CellRect{0, 0, minOwn.cols, minOwn.rows}));
  ResizeTo(kCols, kRows);
  for (const auto& [f, own] : {std::pair{max, maxOwn}, {min, minOwn}, {big, bigOwn}}) {
    EXPECT_EQ(Rect(f.frame), own);
    EXPECT_EQ(Rect(f.client),
              (plat::CellRect{own.col + 1, own.row + 1, own.cols - 2, own.rows - 2}));
    EXPECT_EQ(LastSize(f.client), InsidePixels(own));
  }
}

TEST_F(FrameResize, AFrameMovedOnASmallScreenKeepsItsNewPlace) {
  TestFrame a = MakeFrame("A");
  Place(a.frame, {70, 10, 40, 12});
  ResizeTo(60, 20);
  ASSERT_EQ(Rect(a.frame), (plat::CellRect{20, 7, 40, 12}));  // above the hint row

  // Moved by keyboard and put back with Esc: it still goes home when the screen grows.
  OnUi([&] { WinSendMsg(a.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MOVE), MPVOID); });
  desk.Key(VK_LEFT);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Rect(a.frame), (plat::CellRect{20, 7, 40, 12}));
  ResizeTo(kCols, kRows);
  EXPECT_EQ(Rect(a.frame), (plat::CellRect{70, 10, 40, 12}));

  // Dragged by its title on the small screen: the place the user chose is its own from now on.
  ResizeTo(60, 20);
  SlowDrag(25, 7, 15, 3);
  EXPECT_EQ(Rect(a.frame), (plat::CellRect{10, 3, 40, 12}));
  ResizeTo(kCols, kRows);
  EXPECT_EQ(Rect(a.frame), (plat::CellRect{10, 3, 40, 12}));
}

TEST_F(FrameResize, TheWindowListIsLaidOutAgainForTheNewScreen) {
  MakeFrame("A");
  MakeFrame("B");
  ResizeTo(200, 60);
  desk.Key(VK_F9);
  ASSERT_TRUE(desk.WaitIdle());
  int col = 0, row = 0;
  ASSERT_TRUE(Find("Window list", &col, &row));
  ASSERT_GT(col, 60);
  for (auto [cols, rows] : {std::pair{40, 12}, {1, 1}, {50, 6}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    ResizeTo(cols, rows);
    const CellRect list = TopLevelRect("Window list");
    EXPECT_GE(list.col, 0);
    EXPECT_GE(list.row, 0);
    EXPECT_LE(list.col + list.cols, cols) << ::testing::PrintToString(list);
    EXPECT_LE(list.row + list.rows, rows) << ::testing::PrintToString(list);
  }
  // Still working: Enter switches to the entry chosen.
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_FALSE(desk.ScreenContains("Window list"));
}

}  // namespace
}  // namespace frame_test
