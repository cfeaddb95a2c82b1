// Both walks, the disk scan's and the shared fill's, make the openable-directory test on a
// directory's name at the moment they take it: a directory renamed to a dot name after its level
// was inserted is not walked, and one renamed from a dot name is.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;

using WalkNames = FailpointTest;

namespace {

// Runs renames (fn, on a peer) while a fill is held in its report, the one box open; any report
// of theirs opens a second box, which is answered. Returns the texts of those reports.
std::vector<std::string> RenamesWhileHeld(ProgramRun& run, const std::function<void()>& fn) {
  std::vector<std::string> texts;
  std::atomic<bool> fDone{false};
  std::thread th([&] {
    OnPeer(fn);
    fDone = true;
  });
  while (!fDone) {
    if (!run.desk().WaitFor([&] { return fDone || run.desk().MessageBoxes().size() > 1; },
                            kWaitMs)) {
      ADD_FAILURE() << "the renames did not end";
      break;
    }
    if (!fDone) {
      texts.push_back(run.desk().MessageBoxes().back().text);
      run.desk().DismissMessageBox();
    }
  }
  th.join();
  return texts;
}

}  // namespace

// P holds .b_dir, a_dir and 200 files. P's second batch fails: the scan is held in its report
// with P's first batch inserted (both directories among it) and nothing below P read yet.
TEST_F(WalkNames, TheScanTestsEachDirectoryWhenItTakesIt) {
  TempTree t;
  t.File("P/.b_dir/b1");
  t.File("P/a_dir/a1");
  t.Files("P", 200);
  const std::string dir = ProgramPath(t.root());
  Arm("CM_INSERTRECORD", PMERR_NO_MEMORY, 1, 2);  // the top's batch, P's first, then P's second
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "InsertRecords CM_INSERTRECORD RC(1008)");
  ASSERT_TRUE(run.WaitWindowCount(1));
  DirWindow w = run.Windows()[0];
  PCNRITEM p = ChildNamed(w.hwndCnr, nullptr, "P");
  ASSERT_NE(p, nullptr);
  PCNRITEM a = ChildNamed(w.hwndCnr, p, "a_dir");
  PCNRITEM b = ChildNamed(w.hwndCnr, p, ".b_dir");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Children(w.hwndCnr, a).empty());

  EXPECT_EQ(RenamesWhileHeld(run,
                             [&] {
                               EditRecordName(w, a, ".a_dir");
                               EditRecordName(w, b, "b_dir");
                             }),
            std::vector<std::string>{});
  EXPECT_TRUE(t.Exists("P/.a_dir/a1"));
  EXPECT_TRUE(t.Exists("P/b_dir/b1"));
  run.desk().DismissMessageBox();

  w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_TRUE(Children(w.hwndCnr, a).empty()) << "renamed to a dot name: not read";
  EXPECT_EQ(ChildNames(w.hwndCnr, b), (std::vector<std::string>{".", "..", "b1"}));
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

// X holds a and b, both read by the first window; b is then renamed .b. A window opened on X is
// held in the report of its top level's drawing, with the top level inserted and nothing below.
TEST_F(WalkNames, TheSharedFillTestsEachDirectoryWhenItTakesIt) {
  RunOnTree on([](const TempTree& t) {
    t.File("X/a/a1");
    t.File("X/b/b1");
  });
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);
  PCNRITEM x = ChildNamed(w1.hwndCnr, nullptr, "X");
  ASSERT_NE(x, nullptr);
  PCNRITEM a = ChildNamed(w1.hwndCnr, x, "a");
  PCNRITEM b = ChildNamed(w1.hwndCnr, x, "b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(Children(w1.hwndCnr, b).size(), 3u);
  EXPECT_EQ(AnsweringReports(run, [&] { EditRecordName(w1, b, ".b"); }),
            std::vector<std::string>{});
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));

  Arm("CM_INVALIDATERECORD", PMERR_NO_MEMORY, 1);
  run.Enter(w1, x);
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "InsertSharedDir CM_INVALIDATERECORD RC(1008)");
  ASSERT_TRUE(run.WaitWindowCount(2));
  DirWindow w2 = run.OtherWindow(w1);
  EXPECT_EQ(Children(w2.hwndCnr, nullptr), Children(w1.hwndCnr, x));
  EXPECT_TRUE(Children(w2.hwndCnr, a).empty());

  EXPECT_EQ(RenamesWhileHeld(run,
                             [&] {
                               EditRecordName(w1, a, ".a");
                               EditRecordName(w1, b, "b");
                             }),
            std::vector<std::string>{});
  EXPECT_TRUE(on.tree.Exists("X/.a/a1"));
  EXPECT_TRUE(on.tree.Exists("X/b/b1"));
  run.desk().DismissMessageBox();

  ASSERT_NE(run.WaitFilled(on.dir + "\\X").hwndFrame, NULLHANDLE);
  EXPECT_TRUE(Children(w2.hwndCnr, a).empty()) << "renamed to a dot name: not walked";
  EXPECT_EQ(Children(w2.hwndCnr, b), Children(w1.hwndCnr, b)) << "renamed from a dot name: walked";
  EXPECT_EQ(on.Close(), 0);
}
