// Every route of a close request reaches the client as WM_CLOSE, once, and the frame stays: the
// client decides whether anything is destroyed.
#include <atomic>
#include <thread>

#include "controls/msgbox/open_boxes.h"
#include "frame_fixture.h"

namespace frame_test {
namespace {

class FrameClose : public FrameDesktop {
 protected:
  // Clicks a menu item by its text, once the menu shows.
  void ClickMenuItem(const std::string& text) {
    int col = 0, row = 0;
    ASSERT_TRUE(Find(text, &col, &row)) << desk.ScreenText();
    desk.Click(col + 1, row);
  }
};

TEST_F(FrameClose, EveryRouteSendsWmCloseToTheClientAndNothingElse) {
  TestFrame other = MakeFrame("bystander");
  TestFrame t = MakeFrame("target");
  const plat::CellRect r = Rect(t.frame);
  const std::vector<std::pair<const char*, std::function<void()>>> routes = {
      {"Alt+F4", [&] { desk.Key(VK_F4, KC_ALT); }},
      {"Ctrl+W", [&] { desk.Char(U'w', KC_CTRL); }},
      {"system menu by keyboard",
       [&] {
         desk.Key(VK_SPACE, KC_ALT);
         ASSERT_TRUE(desk.WaitIdle());
         ASSERT_TRUE(desk.ScreenContains("Close")) << desk.ScreenText();
         desk.Char(U'c');
       }},
      {"system menu by mouse",
       [&] {
         desk.Click(r.col + 1, r.row);
         ASSERT_TRUE(desk.WaitIdle());
         ClickMenuItem("Close");
       }},
      {"window list",
       [&] {
         desk.Key(VK_F9);
         ASSERT_TRUE(desk.WaitIdle());
         ASSERT_TRUE(desk.ScreenContains("Window list")) << desk.ScreenText();
         desk.Key(VK_DELETE);
         ASSERT_TRUE(desk.WaitIdle());
         desk.Key(VK_ESC);
       }},
  };
  int expected = 0;
  for (const auto& [name, act] : routes) {
    SCOPED_TRACE(name);
    OnUi([&] { WinSetFocus(HWND_DESKTOP, t.frame); });
    act();
    ASSERT_TRUE(desk.WaitIdle());
    ++expected;
    EXPECT_EQ(Closes(t.client), expected);
    EXPECT_EQ(Closes(other.client), 0);
    EXPECT_TRUE(WinIsWindow(NULLHANDLE, t.frame));
    EXPECT_TRUE(WinIsWindowVisible(t.frame));
    EXPECT_FALSE(desk.ScreenContains("Window list"));
  }
}

// The frame's keys pass through the container, which keeps only the keys it uses; each case is
// the first key a fresh window gets.
TEST_F(FrameClose, FrameKeysPassThroughTheContainer) {
  struct Case {
    const char* name;
    std::function<void()> press;
    bool closes;  // else it opens the system menu or the window list
  };
  const std::vector<Case> cases = {
      {"Alt+F4", [&] { desk.Key(VK_F4, KC_ALT); }, true},
      {"Ctrl+W", [&] { desk.Char(U'w', KC_CTRL); }, true},
      {"Alt+Space", [&] { desk.Key(VK_SPACE, KC_ALT); }, false},
      {"F9", [&] { desk.Key(VK_F9); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame t = MakeFrameWithContainer(c.name);
    ASSERT_EQ(Focus(), t.child);
    c.press();
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Closes(t.client), c.closes ? 1 : 0);
    // "Window list" is an item of the system menu and the list's caption.
    EXPECT_EQ(desk.ScreenContains("Window list"), !c.closes) << desk.ScreenText();
    desk.Key(VK_ESC);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_FALSE(desk.ScreenContains("Window list"));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
  }
}

// A report's box is up over the window (from its population thread): a close key closes the
// box as Esc would, and only the next one is the window's.
TEST_F(FrameClose, ACloseKeyOnAMessageBoxClosesTheBoxFirst) {
  const std::vector<std::pair<const char*, std::function<void()>>> keys = {
      {"Ctrl+W", [&] { desk.Char(U'w', KC_CTRL); }},
      {"Ctrl+W as its control character", [&] { desk.Char(0x17); }},
      {"Alt+F4", [&] { desk.Key(VK_F4, KC_ALT); }},
  };
  for (const auto& [name, press] : keys) {
    SCOPED_TRACE(name);
    TestFrame t = MakeFrameWithContainer(name);
    std::atomic<ULONG> answer{0};
    std::thread reporter([&answer] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      answer =
          WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "report", "TALVERO", 1, MB_OK | MB_MOVEABLE);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    ASSERT_TRUE(desk.WaitFor([] { return !plat::OpenMessageBoxes().empty(); }));
    ASSERT_TRUE(desk.WaitIdle());
    press();
    const bool boxGone = desk.WaitFor([] { return plat::OpenMessageBoxes().empty(); });
    if (!boxGone) desk.DismissMessageBox();
    reporter.join();
    ASSERT_TRUE(boxGone) << "the close key closes the box";
    EXPECT_EQ(answer.load(), static_cast<ULONG>(MBID_OK)) << "as Esc chooses";
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Closes(t.client), 0) << "the window is not asked yet";
    EXPECT_EQ(Focus(), t.child) << "the focus is back with the window";
    press();
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Closes(t.client), 1) << "the next close key reaches the window";
  }
}

// Ctrl+Q (from a window, as its control character, or in the window list) is a close request
// to every window of the window list, each heard once by its own client; a frame the list does
// not show is left alone, and the list stays open on the windows that stayed.
TEST_F(FrameClose, CtrlQAsksEveryListedWindowToClose) {
  TestFrame a = MakeFrameWithContainer("apple");
  TestFrame b = MakeFrame("banana");
  TestFrame hidden = MakeFrame("not listed", kProgramFlags & ~FCF_TASKLIST);
  const std::vector<std::pair<const char*, std::function<void()>>> routes = {
      {"Ctrl+Q in a container", [&] { desk.Char(U'q', KC_CTRL); }},
      {"Ctrl+Q as its control character", [&] { desk.Char(0x11); }},
      {"Ctrl+Q in the window list",
       [&] {
         desk.Key(VK_F9);
         ASSERT_TRUE(desk.WaitIdle());
         ASSERT_TRUE(desk.ScreenContains("Window list")) << desk.ScreenText();
         desk.Char(U'q', KC_CTRL);
         ASSERT_TRUE(desk.WaitIdle());
         EXPECT_TRUE(desk.ScreenContains("Window list")) << "the windows stayed: the list too";
         desk.Key(VK_ESC);
       }},
  };
  int expected = 0;
  for (const auto& [name, act] : routes) {
    SCOPED_TRACE(name);
    OnUi([&] { WinSetFocus(HWND_DESKTOP, a.frame); });
    ASSERT_EQ(Focus(), a.child);
    act();
    ASSERT_TRUE(desk.WaitIdle());
    ++expected;
    EXPECT_EQ(Closes(a.client), expected);
    EXPECT_EQ(Closes(b.client), expected);
    EXPECT_EQ(Closes(hidden.client), 0);
    EXPECT_FALSE(desk.ScreenContains("Window list"));
  }
}

TEST_F(FrameClose, WmCloseToTheFrameGoesToTheClientAndAFrameWithoutClientStays) {
  TestFrame t = MakeFrame("target");
  OnUi([&] { WinSendMsg(t.frame, WM_CLOSE, MPVOID, MPVOID); });
  EXPECT_EQ(Closes(t.client), 1);

  HWND bare = NULLHANDLE;
  OnUi([&] {
    FRAMECDATA fcd{};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = kProgramFlags;
    bare = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "bare", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 9,
                           &fcd, nullptr);
    WinSetWindowPos(bare, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
  });
  desk.Key(VK_F4, KC_ALT);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_TRUE(WinIsWindow(NULLHANDLE, bare));
  EXPECT_EQ(Closes(t.client), 1);
}

}  // namespace
}  // namespace frame_test
