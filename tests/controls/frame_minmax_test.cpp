// Minimize, maximize and restore, from the program (WinSetWindowPos) and from the user (buttons,
// double click on the title, system menu).
#include "controls/frame/frame.h"
#include "frame_fixture.h"
#include "support/printers.h"

namespace frame_test {
namespace {

using plat::CellRect;

ULONG Style(HWND hwnd) {
  return WinQueryWindowULong(hwnd, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED);
}

TEST_F(FrameDesktop, SetWindowPosMinimizesMaximizesAndRestores) {
  TestFrame t = MakeFrame("states");
  const CellRect normal = Rect(t.frame);
  // Maximized and minimized above the hint row.
  const CellRect full{0, 0, kCols, kWorkRows};
  const CellRect bar{0, kWorkRows - 1, plat::frame::kMinimizedCols, 1};
  struct Step {
    ULONG fl;
    CellRect want;
    ULONG style;
  } steps[] = {
      {SWP_MAXIMIZE, full, WS_MAXIMIZED}, {SWP_MINIMIZE, bar, WS_MINIMIZED},
      {SWP_RESTORE, full, WS_MAXIMIZED},  // minimized from maximized: back to maximized
      {SWP_RESTORE, normal, 0},           {SWP_MINIMIZE, bar, WS_MINIMIZED},
      {SWP_RESTORE, normal, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.fl);
    OnUi([&] { WinSetWindowPos(t.frame, NULLHANDLE, 0, 0, 0, 0, s.fl); });
    EXPECT_EQ(Rect(t.frame), s.want);
    EXPECT_EQ(Style(t.frame), s.style);
  }
  const CellRect f = Rect(t.frame);
  EXPECT_EQ(Rect(t.client), (plat::CellRect{f.col + 1, f.row + 1, f.cols - 2, f.rows - 2}));
  EXPECT_EQ(Closes(t.client), 0);
}

TEST_F(FrameDesktop, ButtonsDoubleClickAndSystemMenu) {
  TestFrame other = MakeFrame("other");
  TestFrame t = MakeFrame("states");
  const CellRect normal = Rect(t.frame);
  const int maxCol = normal.col + normal.cols - 2;
  const int minCol = normal.col + normal.cols - 5;

  desk.Click(maxCol, normal.row);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Rect(t.frame), (plat::CellRect{0, 0, kCols, kWorkRows}));
  EXPECT_TRUE(desk.ScreenContains("[=]"));

  desk.DoubleClick(kCols / 2, 0);  // the title of the maximized frame
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Rect(t.frame), normal);

  desk.Click(minCol, normal.row);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Rect(t.frame).rows, 1);
  EXPECT_EQ(Rect(t.frame).row, kWorkRows - 1);
  // A minimized frame gives up the activation to the next frame.
  EXPECT_EQ(Active(), other.frame);

  // The minimized bar's restore button brings the frame back.
  const CellRect bar = Rect(t.frame);
  desk.Click(bar.col + bar.cols - 5, bar.row);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Rect(t.frame), normal);

  // System menu: Maximize by its mnemonic, then Restore.
  OnUi([&] { WinSetFocus(HWND_DESKTOP, t.frame); });
  desk.Key(VK_SPACE, KC_ALT);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Char(U'x');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(test_support::WsFlags(Style(t.frame)), test_support::WsFlags(WS_MAXIMIZED));
  desk.Key(VK_SPACE, KC_ALT);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Char(U'r');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Rect(t.frame), normal);
}

TEST_F(FrameDesktop, MinimizedBarsTakeFreeSlotsAlongTheBottom) {
  TestFrame a = MakeFrame("A");
  TestFrame b = MakeFrame("B");
  TestFrame c = MakeFrame("C");
  auto minimize = [&](HWND f) {
    OnUi([&] { WinSetWindowPos(f, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE); });
  };
  minimize(a.frame);
  minimize(b.frame);
  const int w = plat::frame::kMinimizedCols;
  // Along the bottom of the rows windows are placed in: above the hint row.
  EXPECT_EQ(Rect(a.frame), (plat::CellRect{0, kWorkRows - 1, w, 1}));
  EXPECT_EQ(Rect(b.frame), (plat::CellRect{w, kWorkRows - 1, w, 1}));
  // A restored frame gives its slot to the next one minimized.
  OnUi([&] { WinSetWindowPos(a.frame, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE); });
  minimize(c.frame);
  EXPECT_EQ(Rect(c.frame), (plat::CellRect{0, kWorkRows - 1, w, 1}));
  // Each bar shows its own title.
  EXPECT_EQ(desk.Row(kWorkRows - 1).substr(0, 5), "[-] C");
}

}  // namespace
}  // namespace frame_test
