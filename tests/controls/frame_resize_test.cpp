// Frames on a screen that changes its size: each keeps its own rectangle through every size,
// 1x1 included, is shown moved and shrunk onto a screen too small for it (its title bar, buttons
// and sizing border on the screen), and has its rectangle back when the screen grows; maximized
// frames follow the screen, minimized bars the bottom row.
#include "controls/frame/frame.h"
#include "frame_fixture.h"
#include "support/desk_ui.h"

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
  const int minSizes = SizeCount(min.client);

  struct Step {
    int cols, rows;
    CellRect big, moved, max, min;
  } steps[] = {
      // Smaller than Big: it is shrunk to the work area; Moved moves in as far as it must; Max
      // takes the work area; Min's bar lies on its bottom row. From 10 rows up the bottom row is
      // the hint row's: Max, Min and Moved stay above it.
      {60, 20, {0, 0, 60, 19}, {10, 0, 50, 19}, {0, 0, 60, 19}, {0, 18, kBar, 1}},
      {200, 60, {0, 0, 90, 30}, {60, 5, 50, 20}, {0, 0, 200, 59}, {0, 58, kBar, 1}},
      // Smaller than a usable frame: the minimum size at the top left, drawn clipped.
      {1, 1, {0, 0, 20, 5}, {0, 0, 20, 5}, {0, 0, 1, 1}, {0, 0, kBar, 1}},
      {kCols,
       kRows,
       {0, 0, 90, 30},
       movedOwn,
       {0, 0, kCols, kWorkRows},
       {0, kWorkRows - 1, kBar, 1}},
      {100, 22, {0, 0, 90, 21}, {50, 1, 50, 20}, {0, 0, 100, 21}, {0, 20, kBar, 1}},
      {1, 40, {0, 0, 20, 30}, {0, 5, 20, 20}, {0, 0, 1, 39}, {0, 38, kBar, 1}},
      {120, 1, {0, 0, 90, 5}, {60, 0, 50, 5}, {0, 0, 120, 1}, {0, 0, kBar, 1}},
      // The least height with the hint row, and one row less: the row gives its row back.
      {100, 10, {0, 0, 90, 9}, {50, 0, 50, 9}, {0, 0, 100, 9}, {0, 8, kBar, 1}},
      {100, 9, {0, 0, 90, 9}, {50, 0, 50, 9}, {0, 0, 100, 9}, {0, 8, kBar, 1}},
      {kCols,
       kRows,
       {0, 0, 90, 30},
       movedOwn,
       {0, 0, kCols, kWorkRows},
       {0, kWorkRows - 1, kBar, 1}},
  };
  struct Heard {
    const TestFrame& f;
    CellRect was;
    int sizes;
  } heard[] = {{big, Rect(big.frame), SizeCount(big.client)},
               {moved, Rect(moved.frame), SizeCount(moved.client)},
               {max, Rect(max.frame), SizeCount(max.client)}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
    ResizeTo(s.cols, s.rows);
    EXPECT_EQ(Rect(big.frame), s.big);
    EXPECT_EQ(Rect(moved.frame), s.moved);
    EXPECT_EQ(Rect(max.frame), s.max);
    EXPECT_EQ(Rect(min.frame), s.min);
    // A client hears each real change of its frame's size, and only those.
    for (Heard& h : heard) {
      const CellRect now = Rect(h.f.frame);
      if (now.cols != h.was.cols || now.rows != h.was.rows) ++h.sizes;
      h.was = now;
      EXPECT_EQ(SizeCount(h.f.client), h.sizes);
    }
    // The screen is drawn at its new size, the maximized frame's title on top (where the
    // minimized bar, above it, leaves it room).
    const plat::Surface screen = desk.Screen();
    EXPECT_EQ(screen.cols(), s.cols);
    EXPECT_EQ(screen.rows(), s.rows);
    if (s.cols >= 7 && s.rows > 1) {
      EXPECT_EQ(desk.Row(0).substr(0, 7), "[-] Max");
    }
  }
  // A minimized bar keeps its size.
  EXPECT_EQ(SizeCount(min.client), minSizes);

  // Restored while the screen is one cell, each frame is shown as its own rectangle would be
  // there; when the screen grows again it is where it was.
  ResizeTo(1, 1);
  SetState(max.frame, SWP_RESTORE);
  SetState(min.frame, SWP_RESTORE);
  EXPECT_EQ(Rect(max.frame), (plat::CellRect{0, 0, plat::frame::kMinCols, plat::frame::kMinRows}));
  EXPECT_EQ(Rect(min.frame), (plat::CellRect{0, 0, plat::frame::kMinCols, plat::frame::kMinRows}));
  ResizeTo(kCols, kRows);
  for (const auto& [f, own] : {std::pair{max, maxOwn}, {min, minOwn}, {big, bigOwn}}) {
    EXPECT_EQ(Rect(f.frame), own);
    EXPECT_EQ(Rect(f.client),
              (plat::CellRect{own.col + 1, own.row + 1, own.cols - 2, own.rows - 2}));
    EXPECT_EQ(LastSize(f.client), InsidePixels(own));
  }
}

// A normal frame that no longer fits is moved and shrunk, wherever it lay: at the right edge, at
// the bottom, or as large as the screen. Its own place and size come back when there is room;
// WinQueryWindowPos answers where it is shown meanwhile, as for a maximized frame.
TEST_F(FrameResize, AFrameThatNoLongerFitsIsShownMovedAndShrunk) {
  TestFrame right = MakeFrame("Right");
  TestFrame bottom = MakeFrame("Bottom");
  TestFrame large = MakeFrame("Large");
  TestFrame max = MakeFrame("Max");
  TestFrame min = MakeFrame("Min");
  // The work area is the screen less the hint row, from 10 rows up.
  const CellRect rightOwn{80, 2, 40, 12}, bottomOwn{10, 27, 40, 12},
      largeOwn{0, 0, kCols, kWorkRows};
  Place(right.frame, rightOwn);
  Place(bottom.frame, bottomOwn);
  Place(large.frame, largeOwn);
  SetState(max.frame, SWP_MAXIMIZE);
  SetState(min.frame, SWP_MINIMIZE);

  struct Step {
    const char* what;
    int cols, rows;
    CellRect right, bottom, large;
  } steps[] = {
      {"shrink", 100, 30, {60, 2, 40, 12}, {10, 17, 40, 12}, {0, 0, 100, 29}},
      {"shrink more", 50, 12, {10, 0, 40, 11}, {10, 0, 40, 11}, {0, 0, 50, 11}},
      {"smaller than the frames", 30, 8, {0, 0, 30, 8}, {0, 0, 30, 8}, {0, 0, 30, 8}},
      {"grow a little", 60, 20, {20, 2, 40, 12}, {10, 7, 40, 12}, {0, 0, 60, 19}},
      {"grow back", kCols, kRows, rightOwn, bottomOwn, largeOwn},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ResizeTo(s.cols, s.rows);
    EXPECT_EQ(Rect(right.frame), s.right);
    EXPECT_EQ(Rect(bottom.frame), s.bottom);
    EXPECT_EQ(Rect(large.frame), s.large);
    const int work = s.rows >= 10 ? s.rows - 1 : s.rows;
    EXPECT_EQ(Rect(max.frame), (CellRect{0, 0, s.cols, work})) << "maximized: the work area";
    EXPECT_EQ(Rect(min.frame), (CellRect{0, work - 1, kBar, 1})) << "minimized: its bar";
    // The client fills the frame as shown, and has heard its size.
    EXPECT_EQ(LastSize(right.client), InsidePixels(s.right));
    SWP swp{};
    OnUi([&] { WinQueryWindowPos(right.frame, &swp); });
    EXPECT_EQ(plat::PixelRectToCells(s.rows, swp.x, swp.y, swp.cx, swp.cy), s.right);
  }

  // As the user sees it: the whole title bar with its buttons, and the sizing border.
  SetState(max.frame, SWP_RESTORE);
  OnUi([&] { WinSetWindowPos(right.frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE); });
  ResizeTo(30, 8);
  EXPECT_EQ(desk_ui::ScreenRegion(desk.Screen(), 0, 0, 30, 8),
            "[-] Right               [v][^]\n"
            "│                            │\n"
            "│                            │\n"
            "│                            │\n"
            "│                            │\n"
            "│                            │\n"
            "│                            │\n"
            "└────────────────────────────┘\n");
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
