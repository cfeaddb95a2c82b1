// The program's first window, filled, as the user sees it on the headless desktop.
#include <gtest/gtest.h>

#include <sstream>

#include "program_fixture.h"
#include "support/desk_ui.h"

using namespace talvero_test;

namespace {

// The window's part of the screen with the starting directory shown as "<dir>". The temporary
// directory's name differs from run to run, and so do the blanks that centre a title holding
// it: on the lines that show it, runs of blanks count as one.
std::string Normalised(const std::string& region, const std::string& shownDir) {
  std::istringstream in(region);
  std::string out, line;
  while (std::getline(in, line)) {
    const size_t at = line.find(shownDir);
    if (at != std::string::npos) {
      line.replace(at, shownDir.size(), "<dir>");
      std::string squeezed;
      for (char c : line) {
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
      }
      line = squeezed;
    }
    out += line + "\n";
  }
  return out;
}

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
  const std::string region =
      desk_ui::ScreenRegion(on.run.desk().Screen(), rect.col, rect.row, rect.cols, 9);
  // The top level of the tree view: the directory's own entries first, a folder with
  // something in it marked "+", the rows below empty.
  EXPECT_EQ(Normalised(region, Shown(on.dir)), R"([-] TALVERO [<dir>] [v][^]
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
