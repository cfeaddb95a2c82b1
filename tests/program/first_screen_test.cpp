// The program's first window, filled, as the user sees it on the headless desktop.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "support/desk_ui.h"

using namespace talvero_test;

namespace {

TEST(FirstScreen, TheFilledWindowOnTheStartingDirectory) {
  RunOnTree on([](TempTree& t) {
    t.Dir("docs");
    t.SizedFile("docs/readme.txt", 10);
    t.SizedFile("alpha.txt", 1234);
    t.SizedFile("beta.c", 5);
  });
  ASSERT_NE(on.w.hwndFrame, NULLHANDLE);
  ASSERT_TRUE(on.run.desk().WaitIdle());
  plat::CellRect rect;
  for (const plat::testing::TopWindow& top : on.run.desk().TopLevelWindows()) {
    if (top.hwnd == on.w.hwndFrame) rect = top.rect;
  }
  ASSERT_EQ(rect, (plat::CellRect{0, 0, 90, 30})) << "the first window's place and size";
  // The top level of the tree view: the directory's own entries first, a folder with
  // something in it marked "+", the rows below empty.
  EXPECT_PRED_FORMAT2(desk_ui::SameScreen, WindowScreen(on.run, on.w, 9), R"(
[-] TALVERO [<dir>] [v][^]
│ Tree/icon view - <dir> │
│────────────────────────────────────────────────────────────────────────────────────────│
│  ■ .                                                                                   │
│  ■ ..                                                                                  │
│  □ alpha.txt                                                                           │
│  □ beta.c                                                                              │
│+ ■ docs                                                                                │
│                                                                                        │
)");
  EXPECT_EQ(on.Close(), 0);
}

}  // namespace
