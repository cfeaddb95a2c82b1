// The system menu by keyboard: the highlight lands only on what applies to the frame's state.
#include "frame_fixture.h"

namespace frame_test {
namespace {

TEST_F(FrameDesktop, SystemMenuHighlightSkipsWhatDoesNotApply) {
  // Restore, Move, Size, Minimize, Maximize, ----, Close, ----, Window list; what does not apply
  // to the state is disabled.
  struct Case {
    const char* name;
    ULONG state;  // SWP_MAXIMIZE, SWP_MINIMIZE or 0
    std::vector<USHORT> vks;
    USHORT highlighted;
  } cases[] = {
      {"opens on the first that applies", 0, {}, SC_MOVE},
      {"Home", 0, {VK_DOWN, VK_HOME}, SC_MOVE},
      {"End", 0, {VK_END}, SC_TASKMANAGER},
      {"Up wraps to the last", 0, {VK_UP}, SC_TASKMANAGER},
      {"Down wraps over Restore", 0, {VK_END, VK_DOWN}, SC_MOVE},
      {"maximized: opens on Restore", SWP_MAXIMIZE, {}, SC_RESTORE},
      {"maximized: Down over Move and Size", SWP_MAXIMIZE, {VK_DOWN}, SC_MINIMIZE},
      {"maximized: Down over Maximize", SWP_MAXIMIZE, {VK_DOWN, VK_DOWN}, SC_CLOSE},
      {"maximized: End then Home", SWP_MAXIMIZE, {VK_END, VK_HOME}, SC_RESTORE},
      {"minimized: Down to Maximize", SWP_MINIMIZE, {VK_DOWN}, SC_MAXIMIZE},
      {"minimized: Up from Maximize", SWP_MINIMIZE, {VK_DOWN, VK_UP}, SC_RESTORE},
  };
  TestFrame t = MakeFrame("menu");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnUi([&] {
      WinSetWindowPos(t.frame, NULLHANDLE, 0, 0, 0, 0, c.state != 0 ? c.state : SWP_RESTORE);
      WinSetFocus(HWND_DESKTOP, t.frame);
    });
    desk.Key(VK_SPACE, KC_ALT);
    ASSERT_TRUE(desk.WaitIdle());
    for (USHORT vk : c.vks) desk.Key(vk);
    ASSERT_TRUE(desk.WaitIdle());
    const HWND menu = WinWindowFromID(t.frame, FID_SYSMENU);
    ASSERT_NE(menu, NULLHANDLE);
    LONG sel = 0;
    OnUi([&] { sel = LONGFROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, MPVOID, MPVOID)); });
    EXPECT_EQ(sel, c.highlighted);
    desk.Key(VK_ESC);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_FALSE(desk.ScreenContains("Window list"));
  }
}

}  // namespace
}  // namespace frame_test
