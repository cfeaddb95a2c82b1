// New directory windows from the context menu's Create New Window and from Enter: which records
// get one, in which order, on which path, and what a path that cannot be built opens (nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;

using NewWindow = FailpointTest;

namespace {

// Top level: ".", "..", d1 (holding e/deep), d2, f.
void MakeTree(TempTree& t) {
  t.File("d1/e/deep");
  t.Dir("d2");
  t.File("f");
}

// The program's windows other than w, in the order they were opened (their frame ids).
std::vector<DirWindow> OpenedAfter(ProgramRun& run, const DirWindow& w) {
  std::vector<DirWindow> out;
  for (const DirWindow& each : run.Windows()) {
    if (each.hwndFrame != w.hwndFrame) out.push_back(each);
  }
  std::sort(out.begin(), out.end(),
            [](const DirWindow& a, const DirWindow& b) { return a.id < b.id; });
  return out;
}

std::vector<std::string> DirsOf(const std::vector<DirWindow>& ws) {
  std::vector<std::string> dirs;
  for (const DirWindow& w : ws) dirs.push_back(w.dir);
  return dirs;
}

// Chooses Create New Window in the open menu by its mnemonic and waits until `n` windows are
// open and filled.
bool ChooseNewWindow(ProgramRun& run, const DirWindow& w, size_t n) {
  run.desk().Char(U'c');
  if (!run.WaitMenuEnded(w) || !run.WaitWindowCount(n)) return false;
  return run.desk().WaitFor(
      [&] {
        for (const DirWindow& each : run.Windows()) {
          if (each.dir.empty()) return false;
        }
        return true;
      },
      kWaitMs);
}

}  // namespace

TEST_F(NewWindow, OneForEachMarkedDirectoryUnderTheMouseFirst) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  // Three marked records, two directories and a file; the menu over the second directory.
  run.ClickRecord(w, "d1");
  run.ClickRecord(w, "d2", KC_CTRL);
  run.ClickRecord(w, "f", KC_CTRL);
  ASSERT_NE(run.MenuByMouse(w, "d2"), NULLHANDLE);
  ASSERT_TRUE(ChooseNewWindow(run, w, 3));
  const std::vector<DirWindow> opened = OpenedAfter(run, w);
  EXPECT_EQ(DirsOf(opened), (std::vector<std::string>{on.dir + "\\d2", on.dir + "\\d1"}));
  // The new window shows the records below its directory, from the first window's records.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(ChildNames(opened[1].hwndCnr, nullptr), (std::vector<std::string>{".", "..", "e"}));
  EXPECT_EQ(ChildNamed(opened[1].hwndCnr, nullptr, "e"),
            ChildNamed(w.hwndCnr, ChildNamed(w.hwndCnr, nullptr, "d1"), "e"));

  // Enter on a directory while the records are still marked: that directory alone.
  run.Activate(w);
  run.ClickRecord(w, "d1", KC_CTRL);  // the cursor onto d1, the selection toggled
  run.desk().Key(VK_ENTER);
  ASSERT_TRUE(run.WaitWindowCount(4));
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(MarkedNames(w.hwndCnr), (std::vector<std::string>{"d1", "d2", "f"}));
  EXPECT_EQ(run.WaitFilled(on.dir + "\\d1").hwndFrame != NULLHANDLE, true);
  EXPECT_EQ(run.Windows().size(), 4u);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(NewWindow, DotEntriesAndFilesOpenNothing) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  run.ClickRecord(w, ".");
  run.ClickRecord(w, "..", KC_CTRL);
  run.ClickRecord(w, "f", KC_CTRL);
  run.ClickRecord(w, "d2", KC_CTRL);
  // Over "..": the menu offers Create New Window for the marked d2 only.
  ASSERT_NE(run.MenuByMouse(w, ".."), NULLHANDLE);
  ASSERT_TRUE(ChooseNewWindow(run, w, 2));
  EXPECT_EQ(DirsOf(OpenedAfter(run, w)), (std::vector<std::string>{on.dir + "\\d2"}));
  // Enter on a file, on "." and on ".." opens nothing.
  run.Activate(w);
  for (const char* name : {"f", ".", ".."}) {
    run.ClickRecord(w, name);
    run.desk().Key(VK_ENTER);
  }
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(run.Windows().size(), 2u);
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(NewWindow, ADirectoryTwoLevelsDownGetsItsFullPathOrNone) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  run.ClickRecord(w, "d1");
  run.desk().Char(U'+');  // the tree shows e below d1

  // A parent that cannot be had leaves the path without its names: no window on it.
  ASSERT_NE(run.MenuByMouse(w, "e"), NULLHANDLE);
  Arm("CM_QUERYRECORD", PMERR_INVALID_RECORD, 1);
  run.desk().Char(U'c');
  EXPECT_EQ(run.AnswerBox(), "FullyQualify... CM_QUERYRECORD RC(100F)");
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  plat::testing::failpoints::DisarmAll();
  EXPECT_EQ(run.Windows().size(), 1u);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());

  ASSERT_NE(run.MenuByMouse(w, "e"), NULLHANDLE);
  ASSERT_TRUE(ChooseNewWindow(run, w, 2));
  EXPECT_EQ(DirsOf(OpenedAfter(run, w)), (std::vector<std::string>{on.dir + "\\d1\\e"}));
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(NewWindow, APathTooLongOpensNoWindow) {
  // A directory whose own path fits, below a window whose directory nearly fills 260
  // characters: the new window's path would not fit. Refused, by the menu and by Enter.
  TempTree t;
  std::string rel = "p";
  while (ProgramPath(t.Path(rel)).size() < CCHMAXPATH - 4) rel += "p";  // 256 + "\\subdir"
  t.Dir(rel + "/subdir");
  const std::string dir = ProgramPath(t.Path(rel));
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  ASSERT_NE(run.MenuByMouse(w, "subdir"), NULLHANDLE);
  run.desk().Char(U'c');
  EXPECT_EQ(run.AnswerBox(), "FullyQualify path longer than 260 characters for subdir");
  run.ClickRecord(w, "subdir");
  run.desk().Key(VK_ENTER);
  EXPECT_EQ(run.AnswerBox(), "FullyQualify path longer than 260 characters for subdir");
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(run.Windows().size(), 1u);
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}
