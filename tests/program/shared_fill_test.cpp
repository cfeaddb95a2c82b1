// Windows opened on a directory record of another window: filled with that window's very
// records, level by level, without reading the disk.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;
using plat::testing::failpoints::Reached;

using SharedFill = FailpointTest;

namespace {

// X holds Y (with y1, y2) and the file x1.
void MakeXY(const TempTree& t) {
  t.File("X/Y/y1");
  t.File("X/Y/y2");
  t.File("X/x1");
}

}  // namespace

TEST_F(SharedFill, NewWindowHoldsTheSourcesOwnRecordsWithTheDotsAtTheTop) {
  RunOnTree on(MakeXY);
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  EXPECT_NE(w1.hwndFrame, NULLHANDLE);
  PCNRITEM x = ChildNamed(w1.hwndCnr, nullptr, "X");
  ASSERT_NE(x, nullptr);

  CountCalls("DosFindFirst");
  DirWindow w2 = run.OpenChild(w1, "X");
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  EXPECT_EQ(Reached("DosFindFirst"), 0) << "the disk is not read again";

  EXPECT_EQ(Children(w2.hwndCnr, nullptr), Children(w1.hwndCnr, x));
  EXPECT_EQ(ChildNames(w2.hwndCnr, nullptr), (std::vector<std::string>{".", "..", "x1", "Y"}));
  PCNRITEM y = ChildNamed(w2.hwndCnr, nullptr, "Y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(Children(w2.hwndCnr, y), Children(w1.hwndCnr, y));
  EXPECT_EQ(Children(w2.hwndCnr, y).size(), 4u);
  for (const char* dot : {".", ".."}) {
    EXPECT_TRUE(Children(w2.hwndCnr, ChildNamed(w2.hwndCnr, nullptr, dot)).empty());
  }
  EXPECT_EQ(run.desk().TakeStderr(), "");
}

// A failed insertion holds the fill in its message box while the title names the level.
TEST_F(SharedFill, TitleNamesTheLevelWithABackslashBeforeTheDots) {
  struct Case {
    int skip;        // records inserted before the failing one
    const char* in;  // the record whose children are being inserted
  };
  for (const Case& c : {Case{0, ""}, Case{4, "Y"}}) {
    SCOPED_TRACE(c.skip);
    RunOnTree on(MakeXY);
    ProgramRun& run = on.run;
    const DirWindow& w1 = on.w;
    EXPECT_NE(w1.hwndFrame, NULLHANDLE);
    const std::string& dir = on.dir;
    ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));

    Arm("CM_INSERTRECORD", PMERR_NO_MEMORY, 1, c.skip);
    run.Enter(w1, ChildNamed(w1.hwndCnr, nullptr, "X"));
    ASSERT_TRUE(run.WaitMessageBox());
    EXPECT_EQ(run.BoxText(), "InsertSharedRecs CM_INSERTRECORD for . RC(1008)");
    ASSERT_TRUE(run.WaitWindowCount(2));
    DirWindow w2 = run.OtherWindow(w1);
    EXPECT_EQ(w2.title, "TALVERO: Processing " + dir + "\\X\\" + c.in + "...");
    run.desk().DismissMessageBox();
    ASSERT_NE(run.WaitFilled(dir + "\\X").hwndFrame, NULLHANDLE);
    EXPECT_EQ(Children(w2.hwndCnr, nullptr).size(), (size_t)c.skip);
    DisarmAll();
  }
}

TEST_F(SharedFill, AWindowOpenedFromASharedWindowShowsRecordsHeldByThreeContainers) {
  RunOnTree on(MakeXY);
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  EXPECT_NE(w1.hwndFrame, NULLHANDLE);
  const std::string& dir = on.dir;
  DirWindow w2 = run.OpenChild(w1, "X");
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  DirWindow w3 = run.OpenChild(w2, "Y");
  ASSERT_NE(w3.hwndFrame, NULLHANDLE);
  EXPECT_EQ(w3.title, FilledTitle(dir + "\\X\\Y"));

  PCNRITEM y1 = ChildNamed(w3.hwndCnr, nullptr, "y1");
  ASSERT_NE(y1, nullptr);
  PCNRITEM y = ChildNamed(w2.hwndCnr, nullptr, "Y");
  EXPECT_EQ(ChildNamed(w2.hwndCnr, y, "y1"), y1);
  EXPECT_EQ(ChildNamed(w1.hwndCnr, ChildNamed(w1.hwndCnr, nullptr, "X"), "Y"), y);
  EXPECT_EQ(ChildNamed(w1.hwndCnr, y, "y1"), y1);

  // Closing the windows in the order they came keeps the records alive for those left.
  run.SendClose(w1);
  EXPECT_EQ(Name(ChildNamed(w3.hwndCnr, nullptr, "y1")), "y1");
  run.SendClose(w2);
  EXPECT_EQ(ChildNames(w3.hwndCnr, nullptr), (std::vector<std::string>{".", "..", "y1", "y2"}));
  run.SendClose(w3);
  EXPECT_EQ(run.Join(), 0);
}

// The fill is held in the report of the top level's drawing; closing then lets it insert
// nothing further.
TEST_F(SharedFill, ClosingTheNewWindowDuringTheFillEndsItAfterTheLevel) {
  RunOnTree on(MakeXY);
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  EXPECT_NE(w1.hwndFrame, NULLHANDLE);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));

  CountCalls("CM_INSERTRECORD");
  Arm("CM_INVALIDATERECORD", PMERR_NO_MEMORY, 1);
  run.Enter(w1, ChildNamed(w1.hwndCnr, nullptr, "X"));
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "InsertSharedDir CM_INVALIDATERECORD RC(1008)");
  ASSERT_TRUE(run.WaitWindowCount(2));
  DirWindow w2 = run.OtherWindow(w1);
  EXPECT_EQ(Children(w2.hwndCnr, nullptr).size(), 4u) << "the top level is complete";

  run.SendClose(w2);
  EXPECT_EQ(run.TitleOf(w2.hwndFrame), "TALVERO: CLOSING...");
  run.desk().DismissMessageBox();
  ASSERT_TRUE(run.desk().WaitFor([&] { return run.IsWindowGone(w2.hwndFrame); }, kWaitMs));
  EXPECT_EQ(Reached("CM_INSERTRECORD"), 4) << "nothing below the top level was inserted";
  EXPECT_FALSE(run.desk().Finished());
  run.SendClose(w1);
  EXPECT_EQ(run.Join(), 0);
}

// Closing the source window while another window is being filled from it never touches a
// freed record (checked under AddressSanitizer); the fill ends its levels and the new window
// can be closed as usual.
TEST_F(SharedFill, ClosingTheSourceDuringTheFillIsSafe) {
  for (int round = 0; round < 12; round++) {
    SCOPED_TRACE(round);
    RunOnTree on([&](const TempTree& t) {
      for (int i = 0; i < 30; i++) t.Files("X/s" + std::to_string(i), 20);
    });
    ProgramRun& run = on.run;
    const DirWindow& w1 = on.w;
    EXPECT_NE(w1.hwndFrame, NULLHANDLE);
    const std::string& dir = on.dir;
    run.Enter(w1, ChildNamed(w1.hwndCnr, nullptr, "X"));
    ASSERT_TRUE(run.WaitWindowCount(2));
    DirWindow w2 = run.OtherWindow(w1);
    // Later rounds let the fill go further before the source goes away.
    size_t cWanted = (size_t)round * 50;
    run.desk().WaitFor([&] { return AllRecords(w2.hwndCnr).size() >= cWanted; }, kWaitMs);
    run.SendClose(w1);

    ASSERT_NE(run.WaitFilled(dir + "\\X").hwndFrame, NULLHANDLE);
    std::vector<PCNRITEM> held = AllRecords(w2.hwndCnr);
    EXPECT_GE(held.size(), cWanted) << "what was inserted before the source closed stays";
    for (PCNRITEM pci : held) EXPECT_GT(strlen((const char*)pci->szFileName), 0u);
    run.SendClose(w2);
    EXPECT_EQ(run.Join(), 0);
  }
}

// ---------------------------------------------------------------- concurrent sorting

namespace {

SHORT EXPENTRY ByNameUp(PRECORDCORE p1, PRECORDCORE p2, PVOID) {
  int i = strcmp((const char*)((PCNRITEM)p1)->szFileName, (const char*)((PCNRITEM)p2)->szFileName);
  return (SHORT)(i < 0 ? -1 : i > 0);
}
SHORT EXPENTRY ByNameDown(PRECORDCORE p1, PRECORDCORE p2, PVOID pv) {
  return (SHORT)-ByNameUp(p1, p2, pv);
}

// Sorts the container over and over, alternating the order, until stopped.
class Sorter {
 public:
  explicit Sorter(HWND hwndCnr)
      : th_([this, hwndCnr] {
          Peer p;
          for (int i = 0; !stop_.load(); i++) {
            WinSendMsg(hwndCnr, CM_SORTRECORD, MPFROMP((PFNCNRSORT)(i % 2 ? ByNameUp : ByNameDown)),
                       MPVOID);
            sorts_++;
          }
        }) {}
  ~Sorter() { Stop(); }
  void Stop() {
    stop_ = true;
    if (th_.joinable()) th_.join();
  }
  int sorts() const { return sorts_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> sorts_{0};
  std::thread th_;
};

// Every record below src's parent holds, in dst, the same children exactly once.
void ExpectSameSubtree(HWND hwndSrc, PCNRITEM pciSrcTop, HWND hwndDst) {
  std::vector<std::pair<PCNRITEM, PCNRITEM>> todo = {{pciSrcTop, nullptr}};
  size_t cChecked = 0;
  while (!todo.empty()) {
    auto [src, dst] = todo.back();
    todo.pop_back();
    std::vector<PCNRITEM> a = Children(hwndSrc, src);
    std::vector<PCNRITEM> b = Children(hwndDst, dst);
    std::multiset<PCNRITEM> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    ASSERT_EQ(sb.size(), std::set<PCNRITEM>(b.begin(), b.end()).size()) << "a child taken twice";
    ASSERT_EQ(sa, sb) << "below " << (src ? Name(src) : "?");
    for (PCNRITEM pci : b) {
      if (IsOpenableDir(pci)) todo.push_back({pci, pci});
    }
    cChecked += b.size();
  }
  EXPECT_GT(cChecked, 0u);
}

}  // namespace

TEST_F(SharedFill, SortingTheSourceMeanwhileNeverSkipsNorRepeatsAChild) {
  TempTree t;
  const int cDirs = 40;
  for (int i = 0; i < cDirs; i++) {
    std::string s = "X/s" + std::to_string(i);
    t.Files(s, 10);
    t.Files(s + "/inner", 5);
  }
  const std::string dir = ProgramPath(t.root());
  CountCalls("DosFindFirst");
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitWindowCount(1));
  DirWindow w1 = run.Windows()[0];
  {
    // The scan too walks its directories exactly once while its container is sorted.
    Sorter sorter(w1.hwndCnr);
    ASSERT_NE(run.WaitFilled(dir).hwndFrame, NULLHANDLE);
  }
  EXPECT_EQ(Reached("DosFindFirst"), 2 + 2 * cDirs);
  PCNRITEM x = ChildNamed(w1.hwndCnr, nullptr, "X");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(Children(w1.hwndCnr, x).size(), (size_t)cDirs + 2);

  {
    Sorter sorter(w1.hwndCnr);
    run.Enter(w1, x);
    run.Enter(w1, x);
    ASSERT_TRUE(run.desk().WaitFor(
        [&] {
          int cFilled = 0;
          for (const auto& w : run.Windows()) cFilled += w.title == FilledTitle(dir + "\\X");
          return cFilled == 2;
        },
        kWaitMs));
    sorter.Stop();
    EXPECT_GT(sorter.sorts(), 0);
  }
  for (const auto& w : run.Windows()) {
    if (w.hwndFrame == w1.hwndFrame) continue;
    SCOPED_TRACE(w.title);
    ExpectSameSubtree(w1.hwndCnr, x, w.hwndCnr);
  }
}
