// The help window (F1): an ordinary frame of the desktop that shows the key table, opened from a
// directory window's container and closed by Esc or F1; it scrolls by keys and the wheel, lays
// its text out again when sized, takes part in F6 and the window list, and leaves an edit that
// is going on alone. A small golden screen shows its first rows.
#include <gtest/gtest.h>

#include <functional>

#include "controls/help/help.h"
#include "controls/scrollbar/scrollbar.h"
#include "frame_fixture.h"
#include "support/desk_ui.h"
#include "support/printers.h"

namespace frame_test {
namespace {

using plat::help::HelpScrollRows;
using plat::help::OpenHelpFrame;
using plat::help::ScrollRows;

class HelpWindow : public FrameDesktop {
 protected:
  void SetUp() override {
    FrameDesktop::SetUp();
    dir = MakeFrameWithContainer("TALVERO [/tmp]");
  }
  // F1 where the focus is; the help frame it opened (NULLHANDLE if none).
  HWND PressF1() {
    desk.Key(VK_F1);
    EXPECT_TRUE(desk.WaitIdle());
    return OpenHelpFrame();
  }
  HWND HelpClient() { return WinWindowFromID(OpenHelpFrame(), FID_CLIENT); }
  ScrollRows Rows() {
    ScrollRows r;
    OnUi([&] { r = HelpScrollRows(HelpClient()); });
    return r;
  }
  TestFrame dir;
};

TEST_F(HelpWindow, F1OpensItActiveAndEscOrF1CloseIt) {
  for (USHORT closeKey : {VK_ESC, VK_F1}) {
    SCOPED_TRACE(closeKey == VK_ESC ? "Esc" : "F1");
    ASSERT_EQ(Focus(), dir.child);
    const HWND help = PressF1();
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(Active(), help);
    EXPECT_EQ(Focus(), HelpClient());
    EXPECT_TRUE(desk.ScreenContains("Help: keys and mouse")) << desk.ScreenText();
    EXPECT_TRUE(desk.ScreenContains("F1 (or Esc 1)"));

    desk.Key(closeKey);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(OpenHelpFrame(), NULLHANDLE);
    EXPECT_FALSE(WinIsWindow(NULLHANDLE, help));
    EXPECT_FALSE(desk.ScreenContains("Help: keys and mouse"));
    // The window it was opened from has the focus back where it was.
    EXPECT_EQ(Active(), dir.frame);
    EXPECT_EQ(Focus(), dir.child);
  }
}

TEST_F(HelpWindow, OneAtATimeF1ElsewhereBringsItForward) {
  const HWND help = PressF1();
  ASSERT_NE(help, NULLHANDLE);
  // F6 goes on to the directory window; F1 there brings the same help window back.
  desk.Key(VK_F6);
  ASSERT_TRUE(desk.WaitIdle());
  ASSERT_EQ(Active(), dir.frame);
  EXPECT_EQ(PressF1(), help);
  EXPECT_EQ(Active(), help);
  // Ctrl+W reaches the help's frame like any other: it closes.
  desk.Char('w', KC_CTRL);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(OpenHelpFrame(), NULLHANDLE);
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, help));
}

TEST_F(HelpWindow, IsListedInTheWindowList) {
  ASSERT_NE(PressF1(), NULLHANDLE);
  desk.Key(VK_F9);
  ASSERT_TRUE(desk.WaitIdle());
  int col = 0, listTop = 0, row = 0;
  ASSERT_TRUE(Find("Window list", &col, &listTop)) << desk.ScreenText();
  EXPECT_TRUE(Find("TALVERO [/tmp]", &col, &row, listTop + 1)) << desk.ScreenText();
  EXPECT_TRUE(Find("Help: keys and mouse", &col, &row, listTop + 1)) << desk.ScreenText();
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
}

// Keys and the wheel, one after another, each with the first row it leaves shown.
TEST_F(HelpWindow, ScrollsByKeysAndWheel) {
  const HWND help = PressF1();
  ASSERT_NE(help, NULLHANDLE);
  // Small enough for a page and more in every direction.
  OnUi([&] {
    WinSetWindowPos(help, NULLHANDLE, 0, 0, 60 * plat::kCellW, 14 * plat::kCellH,
                    SWP_MOVE | SWP_SIZE);
  });
  const ScrollRows start = Rows();
  ASSERT_EQ(start.first, 0);
  ASSERT_EQ(start.visible, 12);
  ASSERT_GT(start.total, 3 * start.visible);
  const int last = start.total - start.visible;
  const int page = start.visible - 1;
  struct Step {
    const char* what;
    USHORT vk;    // a key, or 0 for the wheel
    int notches;  // the wheel: + up, - down
    int first;    // the first row shown afterwards
  };
  const Step steps[] = {
      {"Up at the top stays", VK_UP, 0, 0},
      {"Down", VK_DOWN, 0, 1},
      {"Page Down", VK_PAGEDOWN, 0, 1 + page},
      {"Page Up", VK_PAGEUP, 0, 1},
      {"End", VK_END, 0, last},
      {"Down at the end stays", VK_DOWN, 0, last},
      {"wheel up", 0, 1, last - plat::kWheelNotchRows},
      {"Home", VK_HOME, 0, 0},
      {"wheel down", 0, -2, 2 * plat::kWheelNotchRows},
      {"Page Up past the top", VK_PAGEUP, 0, 0},
  };
  const plat::CellRect r = plat::WindowScreenCells(HelpClient());
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.vk != 0)
      desk.Key(s.vk);
    else
      desk.Wheel(r.col + 2, r.row + 2, s.notches);
    ASSERT_TRUE(desk.WaitIdle());
    const ScrollRows now = Rows();
    EXPECT_EQ(now.first, s.first);
    EXPECT_EQ(now.visible, start.visible);
    EXPECT_EQ(now.total, start.total);
  }
  // End shows the table's last row.
  desk.Key(VK_END);
  ASSERT_TRUE(desk.WaitIdle());
  int col = 0, row = 0;
  EXPECT_TRUE(desk_ui::FindInRect(desk.Screen(), U"Move a message box", r, &col, &row))
      << desk.ScreenText();
}

// The client's last column is the scroll bar: an arrow steps, the trough pages, the thumb drags
// (past the window's bottom too: the help holds the capture), and the bar follows the keys.
TEST_F(HelpWindow, ItsScrollBarStepsPagesAndDrags) {
  const HWND help = PressF1();
  ASSERT_NE(help, NULLHANDLE);
  OnUi([&] {
    WinSetWindowPos(help, NULLHANDLE, 0, 0, 60 * plat::kCellW, 14 * plat::kCellH,
                    SWP_MOVE | SWP_SIZE);
  });
  ASSERT_TRUE(desk.WaitIdle());
  const plat::CellRect r = plat::WindowScreenCells(HelpClient());
  const int bar = r.col + r.cols - 1;
  const ScrollRows start = Rows();
  ASSERT_EQ(start.visible, r.rows);
  const int last = start.total - start.visible;
  const int page = start.visible - 1;
  EXPECT_EQ(desk.Screen().at(bar, r.row).ch, U'▲');
  EXPECT_EQ(desk.Screen().at(bar, r.row + 1).ch, U'█') << "the thumb at the top";
  EXPECT_EQ(desk.Screen().at(bar, r.row + r.rows - 1).ch, U'▼');
  struct Step {
    const char* what;
    std::function<void()> act;
    int first;
  };
  const Step steps[] = {
      {"the down arrow steps", [&] { desk.Click(bar, r.row + r.rows - 1); }, 1},
      {"the up arrow steps back", [&] { desk.Click(bar, r.row); }, 0},
      {"the trough below the thumb pages", [&] { desk.Click(bar, r.row + r.rows - 2); }, page},
      {"the thumb dragged past the bottom goes to the end",
       [&] {
         const ScrollRows now = Rows();
         const auto lay = plat::scroll::LayOut({now.total, now.visible, now.first}, r.rows);
         desk.Drag(bar, r.row + lay.thumbStart, bar, r.row + r.rows + 3);
       },
       last},
      {"Home, and the thumb is at the top again", [&] { desk.Key(VK_HOME); }, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Rows().first, s.first);
  }
  EXPECT_EQ(desk.Screen().at(bar, r.row + 1).ch, U'█');
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE) << "the drag let the capture go";
}

TEST_F(HelpWindow, SizingLaysTheTextOutAgainAndKeepsThePositionInRange) {
  const HWND help = PressF1();
  ASSERT_NE(help, NULLHANDLE);
  desk.Key(VK_END);
  ASSERT_TRUE(desk.WaitIdle());
  const ScrollRows wide = Rows();
  // Narrower: the descriptions wrap into more rows; taller: more of them fit.
  OnUi([&] {
    WinSetWindowPos(help, NULLHANDLE, 0, 0, 40 * plat::kCellW, 39 * plat::kCellH,
                    SWP_MOVE | SWP_SIZE);
  });
  const ScrollRows narrow = Rows();
  EXPECT_GT(narrow.total, wide.total);
  EXPECT_GT(narrow.visible, wide.visible);
  EXPECT_LE(narrow.first, narrow.total - narrow.visible);
  EXPECT_GE(narrow.first, 0);
  // Taller than its text: everything shows from the top.
  OnUi([&] {
    WinSetWindowPos(help, NULLHANDLE, 0, 0, 119 * plat::kCellW, 40 * plat::kCellH,
                    SWP_MOVE | SWP_SIZE);
  });
  const ScrollRows big = Rows();
  if (big.visible >= big.total) {
    EXPECT_EQ(big.first, 0);
  } else {
    EXPECT_EQ(big.first, big.total - big.visible);
  }
}

// An edit field would end its edit, and rename, when it lost the focus: F1 during an edit shows
// the help window on top and leaves the focus in the field.
TEST_F(HelpWindow, AnEditGoingOnKeepsTheFocus) {
  HWND mle = NULLHANDLE;
  OnUi([&] {
    mle = WinCreateWindow(dir.client, WC_MLE, "name.txt", WS_VISIBLE, 0, 0, 80, 16, dir.client,
                          HWND_TOP, CID_MLE, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, mle);
  });
  ASSERT_NE(mle, NULLHANDLE);
  ASSERT_EQ(Focus(), mle);
  const HWND help = PressF1();
  ASSERT_NE(help, NULLHANDLE);
  EXPECT_TRUE(WinIsWindowVisible(help));
  EXPECT_TRUE(desk.ScreenContains("Help: keys and mouse")) << desk.ScreenText();
  EXPECT_EQ(Focus(), mle);
  EXPECT_EQ(Active(), dir.frame);
  // Once the edit is over, F1 brings it forward.
  OnUi([&] { WinSetFocus(HWND_DESKTOP, dir.child); });
  EXPECT_EQ(PressF1(), help);
  EXPECT_EQ(Active(), help);
}

TEST_F(HelpWindow, GoldenFirstRowsOnASmallScreen) {
  desk.Resize(60, 16);
  ASSERT_TRUE(desk.WaitIdle());
  const HWND help = PressF1();
  ASSERT_NE(help, NULLHANDLE);
  const plat::CellRect r = plat::WindowScreenCells(help);
  EXPECT_EQ(r, (plat::CellRect{2, 2, 56, 12}));
  EXPECT_EQ(desk_ui::ScreenRegion(desk.Screen(), r.col, r.row, r.cols, r.rows),
            "[-] Help: keys and mouse                          [v][^]\n"
            "│ On the desktop and its windows                      ▲│\n"
            "│ F1 (or Esc 1)         Help: every key and mouse     █│\n"
            "│                       action; arrows, Page Up, Page ░│\n"
            "│                       Down, Home, End and the wheel ░│\n"
            "│                       scroll it, Esc or F1 closes   ░│\n"
            "│                       it                            ░│\n"
            "│ Alt+F4, Ctrl+W        Close the active window (the  ░│\n"
            "│                       window decides, e.g. waits    ░│\n"
            "│                       for its scan); again, seconds ░│\n"
            "│                       later, on a window that has   ▼│\n"
            "└──────────────────────────────────────────────────────┘\n");
  // The heading stands out from the rows.
  int col = 0, row = 0;
  ASSERT_TRUE(Find("On the desktop", &col, &row));
  EXPECT_EQ(RoleAt(col, row), plat::Role::Heading);
  EXPECT_EQ(RoleAt(col, row + 1), plat::Role::Window);
}

}  // namespace
}  // namespace frame_test
