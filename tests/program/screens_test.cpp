// The program's window as the user sees it in each view other than the first (the tree view,
// first_screen_test.cpp), and its context menu with a cascade open: small golden screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "program_fixture.h"
#include "support/desk_ui.h"

using namespace talvero_test;

namespace {

// A directory of a folder and five files with fixed sizes and times, opened in a window. It is
// one level below the temporary directory so that ".." has a fixed time too.
class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::pair<const char*, size_t> files[] = {{"apps/tool", 1},   {"alpha.txt", 1234},
                                                    {"beta.c", 5},      {"gamma.h", 77},
                                                    {"run.exe", 70000}, {"zeta.txt", 0}};
    for (auto [name, cb] : files) t.SizedFile(std::string("top/") + name, cb);
    for (const char* rel : {"top/apps", "top/alpha.txt", "top/beta.c", "top/gamma.h", "top/run.exe",
                            "top/zeta.txt", "top", ""})
      t.SetWriteTime(rel, 2001, 2, 3, 4, 5, 6);
    dir = ProgramPath(t.Path("top"));
    run = std::make_unique<ProgramRun>(std::vector<std::string>{dir});
    w = run->WaitFilled(dir);
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
  }
  void TearDown() override {
    if (!run) return;
    if (w.hwndFrame != NULLHANDLE) run->PostClose(w);
    EXPECT_EQ(run->Join(), 0);
  }

  TempTree t;
  std::string dir;
  std::unique_ptr<ProgramRun> run;
  DirWindow w;
};

// Each view in a window of ten rows, without its bottom border: six rows of records, so that the
// flowed views flow into a second column ("." and ".." are records too).
TEST_F(Screens, EachView) {
  constexpr int kWindowRows = 10;
  PlaceFrame(w, 0, 0, 90, kWindowRows);
  struct Case {
    USHORT idCommand;
    const char* golden;
  };
  const Case cases[] = {
      {IDM_VIEW_NAME, R"(
[-] TALVERO [<dir>] [v][^]
│ Name/flowed view - <dir> │
│────────────────────────────────────────────────────────────────────────────────────────│
│■ .          □ run.exe                                                                  │
│■ ..         □ zeta.txt                                                                 │
│□ alpha.txt                                                                             │
│■ apps                                                                                  │
│□ beta.c                                                                                │
│□ gamma.h                                                                               │
)"},
      {IDM_VIEW_ICON, R"(
[-] TALVERO [<dir>] [v][^]
│ Icon view - <dir> │
│────────────────────────────────────────────────────────────────────────────────────────│
│       ■               ■               □               ■               □                │
│       .              ..           alpha.txt         apps           beta.c              │
│       □               □               □                                                │
│    gamma.h         run.exe        zeta.txt                                             │
│                                                                                        │
│                                                                                        │
)"},
      {IDM_VIEW_DETAIL, R"(
[-] TALVERO [<dir>] [v][^]
│ Detail view - <dir> │
│────────────────────────────────────────────────────────────────────────────────────────│
│Icon│  File Name  │File Size │   Date   │  Time                                         │
│────│─────────────│──────────│──────────│────────                                       │
│ ■  │.            │         0│2001-02-03│04:05:06                                      ▲│
│ ■  │..           │         0│2001-02-03│04:05:06                                      █│
│ □  │alpha.txt    │      1234│2001-02-03│04:05:06                                      ░│
│ ■  │apps         │         0│2001-02-03│04:05:06                                      ▼│
)"},
      {IDM_VIEW_TEXT, R"(
[-] TALVERO [<dir>] [v][^]
│ Text/flowed view - <dir> │
│────────────────────────────────────────────────────────────────────────────────────────│
│.          run.exe                                                                      │
│..         zeta.txt                                                                     │
│alpha.txt                                                                               │
│apps                                                                                    │
│beta.c                                                                                  │
│gamma.h                                                                                 │
)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idCommand);
    run->Command(w, c.idCommand);
    EXPECT_PRED_FORMAT2(desk_ui::SameScreen, WindowScreen(*run, w, kWindowRows - 1), c.golden);
  }
}

// The context menu over a record with the View cascade open (its default, Icon, checked): the
// two menus' part of the screen from the container's left edge (the record the menu is for, in
// source emphasis), its text and its roles (the items under the keyboard cursor).
TEST_F(Screens, ContextMenuWithTheViewCascadeOpen) {
  const HWND menu = run->MenuByMouse(w, "alpha.txt");
  ASSERT_NE(menu, NULLHANDLE);
  run->desk().Key(VK_DOWN);
  run->desk().Key(VK_RIGHT);
  ASSERT_TRUE(run->desk().WaitIdle(kWaitMs));
  const HWND cascade = OnPeer([&] {
    MENUITEM mi{};
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_VIEW_SUB, TRUE), MPFROMP(&mi));
    return mi.hwndSubMenu;
  });
  ASSERT_NE(cascade, NULLHANDLE);
  const plat::CellRect a = plat::testing::WindowCells(menu);
  const plat::CellRect b = plat::testing::WindowCells(cascade);
  const int col = plat::testing::WindowCells(w.hwndCnr).col;
  const int row = std::min(a.row, b.row);
  const int cols = std::max(a.col + a.cols, b.col + b.cols) - col;
  const int rows = std::max(a.row + a.rows, b.row + b.rows) - row;
  const plat::Surface screen = run->desk().Screen();
  EXPECT_PRED_FORMAT2(desk_ui::SameScreen, desk_ui::ScreenRegion(screen, col, row, cols, rows), R"(
  □[┌─────────────┐┌────────────────┐
+ ■ │  View    │▸ ││  Tree/icon     │
  □ │  Sort    │▸ ││  Name/flowed   │
  □ └─────────────┘│✓ Icon          │
  □ run.exe        │  Details       │
  □ zeta.txt       │  Text/flowed   │
                   └────────────────┘
)");
  EXPECT_PRED_FORMAT2(desk_ui::SameScreen, desk_ui::RoleRegion(screen, col, row, cols, rows), R"(
..Fommmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
h.D.mMMMMMMMMMMMMMmmMMMMMMMMMMMMMMMMm
..F.mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
..F.mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
..F................mmmmmmmmmmmmmmmmmm
..F................mmmmmmmmmmmmmmmmmm
...................mmmmmmmmmmmmmmmmmm
)");
  run->desk().Key(VK_ESC);  // closes the cascade, the menu stays
  EXPECT_TRUE(run->EscapeMenu(w));
}

}  // namespace
