// Moving and sizing a frame by mouse drag and by keyboard.
#include "controls/frame/frame.h"
#include "frame_fixture.h"

namespace frame_test {
namespace {

using plat::CellRect;

// Each test gets a fresh frame at a known place and states what it expects relative to `start`, so
// the frame's actual screen row never has to be worked out.
class FrameTrack : public FrameDesktop {
 protected:
  void SetUp() override {
    FrameDesktop::SetUp();
    t = MakeFrame("tracked");
    OnUi([&] {
      // Positions are in pels, 8 by 16 to a cell, with y counted up from the bottom: 40 by 12
      // cells, the bottom edge eight rows up.
      WinSetWindowPos(t.frame, NULLHANDLE, 10 * 8, 8 * 16, 40 * 8, 12 * 16, SWP_MOVE | SWP_SIZE);
    });
    start = Rect(t.frame);
  }
  // The keys are queued together and waited for once; a failed wait ends only this helper, not the
  // test that called it.
  void Keys(std::initializer_list<USHORT> vks) {
    for (USHORT vk : vks) desk.Key(vk);
    ASSERT_TRUE(desk.WaitIdle());
  }
  void SystemMenu(char32_t mnemonic) {
    // The menu has to be up before the mnemonic is sent, hence a wait after each key.
    desk.Key(VK_SPACE, KC_ALT);
    ASSERT_TRUE(desk.WaitIdle());
    desk.Char(mnemonic);
    ASSERT_TRUE(desk.WaitIdle());
  }
  TestFrame t;
  CellRect start;
};

TEST_F(FrameTrack, DragsMoveAndResize) {
  struct Case {
    const char* name;
    bool quick;      // all events queued at once (the pointer leaves the frame's cells)
    // The presses rely on SetUp's 40 by 12 cells: column 39 and row 11 are the last ones.
    int col0, row0;  // frame-relative press
    int dc, dr;      // drag
    // Each field is a difference: {3, 0, -3, 0} moves column 10 to 13 and narrows 40 to 37, so the
    // right edge stays at 50.
    CellRect want;   // relative to the start rectangle
  } cases[] = {
      {"title bar moves", true, 10, 0, 5, 3, {5, 3, 0, 0}},
      {"title bar moves, slowly", false, 10, 0, -4, 6, {-4, 6, 0, 0}},
      {"bottom-right corner sizes", false, 39, 11, 4, 2, {0, 0, 4, 2}},
      {"right border sizes the width", true, 39, 5, -6, 4, {0, 0, -6, 0}},
      {"bottom border sizes the height", false, 20, 11, 7, 3, {0, 0, 0, 3}},
      {"left border keeps the right edge", true, 0, 5, 3, 0, {3, 0, -3, 0}},
      {"never below the minimum size",
       false,
       39,
       11,
       -60,
       -60,
       {0, 0, plat::frame::kMinCols - 40, plat::frame::kMinRows - 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the frame moved or sized, so each one begins by putting it back.
    OnUi([&] { plat::frame::PlaceFrame(t.frame, start); });
    const int col0 = start.col + c.col0, row0 = start.row + c.row0;
    if (c.quick)
      desk.Drag(col0, row0, col0 + c.dc, row0 + c.dr);
    else
      SlowDrag(col0, row0, col0 + c.dc, row0 + c.dr);
    ASSERT_TRUE(desk.WaitIdle());
    const CellRect want{start.col + c.want.col, start.row + c.want.row, start.cols + c.want.cols,
                        start.rows + c.want.rows};
    EXPECT_EQ(Rect(t.frame), want);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    const CellRect f = Rect(t.frame);
    EXPECT_EQ(Rect(t.client), (plat::CellRect{f.col + 1, f.row + 1, f.cols - 2, f.rows - 2}));
  }
}

TEST_F(FrameTrack, KeyboardMoveKeepsWithEnterAndGoesBackWithEsc) {
  SystemMenu(U'm');
  EXPECT_TRUE(desk.ScreenContains("Move: arrows, Enter, Esc")) << desk.ScreenText();
  Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_ENTER});
  EXPECT_EQ(Rect(t.frame), (plat::CellRect{start.col + 3, start.row + 2, start.cols, start.rows}));
  EXPECT_TRUE(desk.ScreenContains("tracked"));

  // Esc must return to where this second move began, not to `start`.
  const CellRect moved = Rect(t.frame);
  SystemMenu(U'm');
  Keys({VK_LEFT, VK_UP, VK_ESC});
  EXPECT_EQ(Rect(t.frame), moved);
  // Keys go to the window inside again.
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(FrameTrack, KeyboardSize) {
  SystemMenu(U's');
  Keys({VK_RIGHT, VK_RIGHT, VK_DOWN, VK_ENTER});
  EXPECT_EQ(Rect(t.frame), (plat::CellRect{start.col, start.row, start.cols + 2, start.rows + 1}));
  // The border takes two cells each way: 42 by 13 leaves 40 by 11, or 320 by 176 pels.
  EXPECT_EQ(LastSize(t.client), (std::pair<int, int>{(start.cols) * 8, (start.rows - 1) * 16}));

  SystemMenu(U's');
  Keys({VK_LEFT, VK_LEFT, VK_LEFT, VK_ESC});
  EXPECT_EQ(Rect(t.frame), (plat::CellRect{start.col, start.row, start.cols + 2, start.rows + 1}));
}

}  // namespace
}  // namespace frame_test
