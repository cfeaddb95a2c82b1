// The frame's states and the window list as the user sees them: small golden screens of the
// text and of the roles (which frame is active shows in the roles alone), on a small screen so
// that a maximized frame stays small too.
#include "frame_fixture.h"
#include "support/desk_ui.h"

namespace frame_test {
namespace {

class FrameScreens : public FrameDesktop {
 protected:
  static constexpr int kScreenCols = 48;
  static constexpr int kScreenRows = 10;

  // Two frames side by side, Front made last and active.
  void SetUp() override {
    FrameDesktop::SetUp();
    desk.Resize(kScreenCols, kScreenRows);
    ASSERT_TRUE(desk.WaitIdle());
    back = MakeFrame("Back");
    front = MakeFrame("Front");
    Place(back.frame, {1, 1, 22, 4});
    Place(front.frame, {25, 1, 22, 4});
  }
  void Place(HWND frame, const plat::CellRect& r) {
    OnUi([&] {
      LONG x = 0, y = 0, cx = 0, cy = 0;
      plat::CellRectToPixels(kScreenRows, r, &x, &y, &cx, &cy);
      WinSetWindowPos(frame, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    });
  }

  TestFrame back, front;
};

TEST_F(FrameScreens, TheFramesStates) {
  struct Case {
    const char* what;
    ULONG fl;      // what Front is asked to do first (0: nothing)
    bool ofFront;  // the region of Front, else of Back
    int rows;      // of the frame's rectangle, from its top (0: all)
    const char* text;
    const char* roles;
  };
  // One after the other: the state each case leaves is where the next begins.
  const Case cases[] = {
      {"normal, not active", 0, false, 0, R"(
[-] Back        [v][^]
│                    │
│                    │
└────────────────────┘
)",
       R"(
###ttttttttttttt######
b....................b
b....................b
bbbbbbbbbbbbbbbbbbbbbb
)"},
      {"normal and active", 0, true, 0, R"(
[-] Front       [v][^]
│                    │
│                    │
└────────────────────┘
)",
       R"(
###TTTTTTTTTTTTT######
B....................B
B....................B
BBBBBBBBBBBBBBBBBBBBBB
)"},
      // The title row and one of the sides: below them only the bottom border, at the
      // screen's last row.
      {"maximized", SWP_MAXIMIZE, true, 2, R"(
[-] Front                                 [v][=]
│                                              │
)",
       R"(
###TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT######
B..............................................B
)"},
      {"minimized: a bar", SWP_MINIMIZE, true, 0, R"(
[-] Front         [=][^]
)",
       R"(
###TTTTTTTTTTTTTTT######
)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fl != 0) OnUi([&] { WinSetWindowPos(front.frame, NULLHANDLE, 0, 0, 0, 0, c.fl); });
    const plat::CellRect r = Rect(c.ofFront ? front.frame : back.frame);
    const int rows = c.rows != 0 ? c.rows : r.rows;
    const plat::Surface screen = desk.Screen();
    EXPECT_PRED_FORMAT2(desk_ui::SameScreen,
                        desk_ui::ScreenRegion(screen, r.col, r.row, r.cols, rows), c.text);
    EXPECT_PRED_FORMAT2(desk_ui::SameScreen,
                        desk_ui::RoleRegion(screen, r.col, r.row, r.cols, rows), c.roles);
  }
}

// F9 over the active frame: every listed frame by title with its close button, the active one
// under the cursor, and how to use it in the bottom border.
TEST_F(FrameScreens, TheWindowList) {
  desk.Key(VK_F9);
  ASSERT_TRUE(desk.WaitIdle());
  plat::CellRect r;
  for (const plat::testing::TopWindow& top : desk.TopLevelWindows()) {
    if (top.visible && top.title == "Window list") r = top.rect;
  }
  ASSERT_GT(r.rows, 0) << desk.ScreenText();
  const plat::Surface screen = desk.Screen();
  EXPECT_PRED_FORMAT2(desk_ui::SameScreen,
                      desk_ui::ScreenRegion(screen, r.col, r.row, r.cols, r.rows), R"(
┌─ Window list ──────────────────┐
│ Back                       [x] │
│ Front                      [x] │
└─ Enter switch, Del close, Esc ─┘
)");
  EXPECT_PRED_FORMAT2(desk_ui::SameScreen,
                      desk_ui::RoleRegion(screen, r.col, r.row, r.cols, r.rows), R"(
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
)");
  desk.Key(VK_ESC);
}

}  // namespace
}  // namespace frame_test
