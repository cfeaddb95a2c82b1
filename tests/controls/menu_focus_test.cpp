// Where the focus goes when a menu ends: back to the window that had it before the menu opened,
// or, when that one can no longer take it, to a window the user can see, so the keyboard works
// on. Keys that open menus may arrive together (as a terminal delivers what was typed ahead):
// each goes where the one before sent the focus, as typed slowly, and whichever menu ends up open
// gives the focus back all the same.
#include "frame_fixture.h"

namespace frame_test {
namespace {

enum class Opener { F10, AltSpace, ShiftF10, MenuKey, RightClick };

struct OpenerCase {
  const char* name;
  Opener opener;
  const char* shows;  // an item of the menu it opens
};

class MenuFocus : public FrameDesktop {
 protected:
  void Press(Opener o, const TestFrame& t) {
    switch (o) {
      case Opener::F10:
        desk.Key(VK_F10);
        return;
      case Opener::AltSpace:
        desk.Key(VK_SPACE, KC_ALT);
        return;
      case Opener::ShiftF10:
        desk.Key(VK_F10, KC_SHIFT);
        return;
      case Opener::MenuKey:
        desk.Key(VK_MENU);
        return;
      case Opener::RightClick: {
        const plat::CellRect r = Rect(t.child);
        desk.Click(r.col + r.cols / 2, r.row + r.rows / 2, 2);
        return;
      }
    }
  }
};

TEST_F(MenuFocus, EveryPairOfMenuOpenersInOneBurstGivesTheFocusBack) {
  const OpenerCase openers[] = {
      {"F10", Opener::F10, "Window list"},
      {"Alt+Space", Opener::AltSpace, "Window list"},
      {"Shift+F10", Opener::ShiftF10, "Create New Window"},
      {"Menu key", Opener::MenuKey, "Create New Window"},
      {"right click", Opener::RightClick, "Create New Window"},
  };
  TestFrame t = MakeFrameWithContainer("burst");
  for (const OpenerCase& first : openers) {
    for (const OpenerCase& second : openers) {
      SCOPED_TRACE(std::string(first.name) + " then " + second.name);
      OnUi([&] { WinSetFocus(HWND_DESKTOP, t.child); });
      ASSERT_EQ(Focus(), t.child);
      // Typed slowly, then in one burst (delivered while the user-interface thread runs this
      // job, so that both wait before the first is handled): the second key goes where the first
      // sent the focus either way, and the same menu shows.
      std::string slowly;
      for (const bool burst : {false, true}) {
        SCOPED_TRACE(burst ? "in one burst" : "typed slowly");
        if (burst) {
          OnUi([&] {
            Press(first.opener, t);
            Press(second.opener, t);
          });
        } else {
          Press(first.opener, t);
          ASSERT_TRUE(desk.WaitIdle());
          Press(second.opener, t);
        }
        ASSERT_TRUE(desk.WaitIdle());
        const std::string shows = desk.ScreenContains("Window list")         ? "Window list"
                                  : desk.ScreenContains("Create New Window") ? "Create New Window"
                                                                             : "no menu";
        if (!burst) slowly = shows;
        EXPECT_EQ(shows, slowly);
        // A right click outside an open menu ends that menu, and opens none.
        if (shows == "no menu") {
          EXPECT_EQ(second.opener, Opener::RightClick) << desk.ScreenText();
        } else {
          EXPECT_TRUE(shows == first.shows || shows == second.shows) << shows;
          EXPECT_NE(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        }

        desk.Key(VK_ESC);
        ASSERT_TRUE(desk.WaitIdle());
        EXPECT_FALSE(desk.ScreenContains("Window list")) << desk.ScreenText();
        EXPECT_FALSE(desk.ScreenContains("Create New Window")) << desk.ScreenText();
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        EXPECT_EQ(Focus(), t.child);
      }

      // The keyboard works: Ctrl+W passes through the container to the frame, which closes.
      const int closes = Closes(t.client);
      desk.Char(U'w', KC_CTRL);
      ASSERT_TRUE(desk.WaitIdle());
      EXPECT_EQ(Closes(t.client), closes + 1);
    }
  }
}

TEST_F(MenuFocus, AWindowThatCannotTakeTheFocusBackLeavesItWithTheFrame) {
  const std::vector<std::pair<const char*, std::function<void(HWND)>>> fates = {
      {"hidden", [](HWND w) { WinShowWindow(w, FALSE); }},
      {"destroyed", [](HWND w) { WinDestroyWindow(w); }},
  };
  for (const auto& entry : fates) {
    const char* name = entry.first;
    const auto& fate = entry.second;
    SCOPED_TRACE(name);
    TestFrame t = MakeFrame(name);
    OnUi([&] { WinSetFocus(HWND_DESKTOP, t.child2); });
    ASSERT_EQ(Focus(), t.child2);
    desk.Key(VK_F10);
    ASSERT_TRUE(desk.WaitIdle());
    ASSERT_TRUE(desk.ScreenContains("Window list")) << desk.ScreenText();
    OnUi([&] { fate(t.child2); });

    desk.Key(VK_ESC);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_FALSE(desk.ScreenContains("Window list")) << desk.ScreenText();
    // The frame hands the focus to the window inside that takes it.
    EXPECT_EQ(Focus(), t.child);
    const int closes = Closes(t.client);
    desk.Char(U'w', KC_CTRL);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Closes(t.client), closes + 1);
  }
}

}  // namespace
}  // namespace frame_test
