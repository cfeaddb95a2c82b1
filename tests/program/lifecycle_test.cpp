// The program as a user sees it: start-up, titles through the fill, the close protocol in each
// state, several windows, the window count and the exit status.
#include <gtest/gtest.h>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;

using Lifecycle = FailpointTest;

namespace {

// A tree wide enough that its scan takes a while: every directory costs a 5 ms pause.
void MakeSlowTree(const TempTree& t, int cDirs) {
  for (int i = 0; i < cDirs; i++) t.Files("d" + std::to_string(i), 3);
}

}  // namespace

TEST_F(Lifecycle, FirstWindowFillsAndClosingItEndsTheProgramWithStatusZero) {
  TempTree t;
  t.Files("", 3);
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir, "ignored-second-argument"});

  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE)
      << "titles seen: " << ::testing::PrintToString(run.desk().Titles());
  EXPECT_EQ(w.id, 1u);
  EXPECT_EQ(ChildNames(w.hwndCnr, nullptr),
            (std::vector<std::string>{".", "..", "f0000", "f0001", "f0002"}));

  // The container starts in the tree view with its title naming the view and the directory.
  CNRINFO cnri{};
  ASSERT_TRUE(OnPeer([&] {
    return WinSendMsg(w.hwndCnr, CM_QUERYCNRINFO, MPFROMP(&cnri), MPFROMLONG(sizeof cnri)) != 0;
  }));
  EXPECT_EQ(cnri.flWindowAttr, 0x480644u);
  EXPECT_EQ(std::string(cnri.pszCnrTitle), "Tree/icon view - " + dir);

  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.desk().TakeStderr(), "");
}

// Holds the scan in the report of a failed batch (the sixth), so that the window stays in its
// filling state for as long as the test needs.
DirWindow HoldScanInABox(ProgramRun& run) {
  if (!run.WaitMessageBox()) return DirWindow();
  EXPECT_EQ(run.BoxText(), "InsertRecords CM_INSERTRECORD RC(1008)");
  auto windows = run.Windows();
  return windows.size() == 1 ? windows[0] : DirWindow();
}

// A close while the window fills shows the closing title at once; the window is destroyed once,
// when the fill ends, however often it was closed.
TEST_F(Lifecycle, ClosingWhileFillingShowsClosingTitleAndDestroysOnceWhenTheFillEnds) {
  for (int cCloses : {1, 2}) {
    SCOPED_TRACE(cCloses);
    TempTree t;
    MakeSlowTree(t, 20);
    const std::string dir = ProgramPath(t.root());
    Arm("CM_INSERTRECORD", PMERR_NO_MEMORY, 1, 5);
    ProgramRun run({dir});
    DirWindow w = HoldScanInABox(run);
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    EXPECT_EQ(w.title.rfind("TALVERO: Processing " + dir + "\\d", 0), 0u) << w.title;

    for (int i = 0; i < cCloses; i++) run.SendClose(w);  // returns once the client handled it
    EXPECT_EQ(run.TitleOf(w.hwndFrame), "TALVERO: CLOSING...");
    EXPECT_FALSE(run.IsWindowGone(w.hwndFrame)) << "the fill has not ended yet";
    run.desk().DismissMessageBox();
    ASSERT_TRUE(run.desk().WaitFor([&] { return run.IsWindowGone(w.hwndFrame); }, kWaitMs));
    EXPECT_EQ(run.Join(), 0);
    // A second destruction would report a missing window state.
    EXPECT_EQ(run.desk().TakeStderr(), "\nInsertRecords CM_INSERTRECORD RC(1008)");
    DisarmAll();
  }
}

TEST_F(Lifecycle, FilledWindowClosesAtOnce) {
  RunOnTree on([](const TempTree& t) { t.Files("", 2); });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  run.SendClose(w);
  EXPECT_TRUE(run.IsWindowGone(w.hwndFrame));
  EXPECT_EQ(run.Join(), 0);
}

TEST_F(Lifecycle, ClosingOneOfSeveralWindowsKeepsTheProgramRunning) {
  RunOnTree on([](const TempTree& t) {
    t.Files("a", 2);
    t.Files("b", 2);
  });
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);

  DirWindow w2 = run.OpenChild(w1, "a");
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  EXPECT_EQ(w2.id, 2u);
  DirWindow w3 = run.OpenChild(w1, "b");
  ASSERT_NE(w3.hwndFrame, NULLHANDLE);
  EXPECT_EQ(w3.id, 3u) << "a window opened while two exist is numbered 3";

  // The window the others came from goes first; the program lives on in the others.
  run.SendClose(w1);
  EXPECT_TRUE(run.IsWindowGone(w1.hwndFrame));
  EXPECT_FALSE(run.desk().Finished());
  EXPECT_EQ(run.Windows().size(), 2u);

  run.SendClose(w2);
  EXPECT_FALSE(run.desk().Finished());
  run.SendClose(w3);
  EXPECT_EQ(run.Join(), 0);
}

// A terminal that goes away closes every window as Alt+F4 would, and the program ends, also
// while a window fills and a report waits for an answer.
TEST_F(Lifecycle, TheTerminalGoingAwayClosesEveryWindowAndEndsTheProgram) {
  {
    SCOPED_TRACE("three filled windows");
    RunOnTree on([](const TempTree& t) {
      t.Files("a", 2);
      t.Files("b", 2);
    });
    ProgramRun& run = on.run;
    ASSERT_NE(on.w.hwndFrame, NULLHANDLE);
    ASSERT_NE(run.OpenChild(on.w, "a").hwndFrame, NULLHANDLE);
    ASSERT_NE(run.OpenChild(on.w, "b").hwndFrame, NULLHANDLE);
    run.desk().Hangup();
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(run.desk().TakeStderr(), "");
  }
  {
    SCOPED_TRACE("a window filling, its report open");
    TempTree t;
    MakeSlowTree(t, 20);
    const std::string dir = ProgramPath(t.root());
    Arm("CM_INSERTRECORD", PMERR_NO_MEMORY, 1, 5);
    ProgramRun run({dir});
    ASSERT_NE(HoldScanInABox(run).hwndFrame, NULLHANDLE);
    run.desk().Hangup();
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(run.desk().TakeStderr(), "\nInsertRecords CM_INSERTRECORD RC(1008)");
    DisarmAll();
  }
}

TEST_F(Lifecycle, FrameIdentifiersFollowTheCountAndMayRepeat) {
  RunOnTree on([](const TempTree& t) {
    t.Files("a", 1);
    t.Files("b", 1);
  });
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);
  DirWindow wa = run.OpenChild(w1, "a");
  ASSERT_NE(wa.hwndFrame, NULLHANDLE);
  run.SendClose(wa);
  ASSERT_TRUE(run.WaitWindowCount(1));
  DirWindow wb = run.OpenChild(w1, "b");
  ASSERT_NE(wb.hwndFrame, NULLHANDLE);
  EXPECT_EQ(wb.id, 2u);
}

TEST_F(Lifecycle, EnterOpensWindowsOnlyForOpenableDirectories) {
  RunOnTree on([](const TempTree& t) {
    t.Files("sub", 1);
    t.Files(".hidden", 1);
    t.File("plain");
  });
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);

  for (const char* name : {".", "..", ".hidden", "plain"}) {
    run.Enter(w1, ChildNamed(w1.hwndCnr, nullptr, name));
  }
  run.Enter(w1, nullptr);
  ASSERT_NE(run.OpenChild(w1, "sub").hwndFrame, NULLHANDLE);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(run.Windows().size(), 2u);
}

TEST_F(Lifecycle, RefusedClassRegistrationShowsItsReportAndEndsWithStatusZero) {
  Arm("WinRegisterClass", PMERR_CLASS_EXISTS, 1);
  TempTree t;
  ProgramRun run({ProgramPath(t.root())});
  ASSERT_TRUE(run.WaitMessageBox());
  auto boxes = run.desk().MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "WinRegisterClass RC(100A)");
  EXPECT_EQ(boxes[0].caption, "TALVERO");
  EXPECT_TRUE(run.Windows().empty());
  run.desk().DismissMessageBox();
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.desk().TakeStderr(), "\nWinRegisterClass RC(100A)");
}

TEST_F(Lifecycle, OverlongDirectoryArgumentIsRefusedWithoutAWindow) {
  std::string dir = "C:\\" + std::string(300, 'x');
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_NE(run.BoxText().find("longer than 260"), std::string::npos) << run.BoxText();
  EXPECT_TRUE(run.Windows().empty());
  run.desk().DismissMessageBox();
  EXPECT_EQ(run.Join(), 0);
}

// Directories that cannot be read give an empty window that fills and closes like any other.
TEST_F(Lifecycle, UnreadableStartingDirectoryGivesAnEmptyFilledWindowWithoutReport) {
  TempTree t;
  t.File("plain");
  const std::string cases[] = {
      ProgramPath(t.Path("does-not-exist")),
      ProgramPath(t.Path("plain")) + "\\below-a-file",
      "D:\\no-such-drive",
  };
  for (const std::string& dir : cases) {
    SCOPED_TRACE(dir);
    ProgramRun run({dir});
    DirWindow w = run.WaitFilled(dir);
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    EXPECT_TRUE(Children(w.hwndCnr, nullptr).empty());
    EXPECT_TRUE(run.desk().MessageBoxes().empty());
    run.PostClose(w);
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(run.desk().TakeStderr(), "");
  }
}

TEST_F(Lifecycle, RefusedClientLeavesCountAndOtherWindowsAlone) {
  RunOnTree on([](const TempTree& t) { t.Files("a", 1); });
  ProgramRun& run = on.run;
  const DirWindow& w1 = on.w;
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));

  // The new window's allocations: its WINCREATE, then its INSTANCE, which fails.
  Arm("DosAllocMem", ERROR_NOT_ENOUGH_MEMORY, 1, 1);
  run.Enter(w1, ChildNamed(w1.hwndCnr, nullptr, "a"));
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "InitClient out of memory!");
  run.desk().DismissMessageBox();
  DisarmAll();
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));

  EXPECT_EQ(run.Windows().size(), 1u) << "no frame is left behind";
  EXPECT_FALSE(run.desk().Finished()) << "the refused window must not lower the count";
  run.SendClose(w1);
  EXPECT_EQ(run.Join(), 0) << "and it must not keep the program alive";
}

TEST_F(Lifecycle, ThreadThatCannotStartLeavesAClosableEmptyWindow) {
  Arm("DosCreateThread", ERROR_MAX_THRDS_REACHED, 1);
  TempTree t;
  t.Files("", 2);
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "Cant start PopulateContainer thread!");
  run.desk().DismissMessageBox();
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_TRUE(Children(w.hwndCnr, nullptr).empty());
  run.SendClose(w);
  EXPECT_EQ(run.Join(), 0);
}

namespace {

// The text with every error code "RC(hex)" written as "RC(*)".
std::string WithoutCodes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s.compare(i, 3, "RC(") == 0) {
      size_t j = s.find(')', i);
      if (j != std::string::npos) {
        out += "RC(*)";
        i = j;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// Before a queue exists, reports go to standard error with a beep; each later step still
// reports its own failure, and the program ends with status 0 without a window.
TEST_F(Lifecycle, StartUpFailuresReportEachStepInOrder) {
  struct Case {
    const char* failing;
    ULONG error;
    const char* stderrText;  // error codes shown as RC(*)
    int cBeeps;
  };
  const Case cases[] = {
      {"WinInitialize", PMERR_NO_MEMORY,
       "WinInitialize failed!WinCreateMsgQueue RC(*)\nWinRegisterClass RC(*)",
       0 /* no display to sound on */},
      {"WinCreateMsgQueue", PMERR_NO_MEMORY, "WinCreateMsgQueue RC(*)\nWinRegisterClass RC(*)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    Arm(c.failing, c.error, 1);
    TempTree t;
    ProgramRun run({ProgramPath(t.root())});
    EXPECT_EQ(run.Join(), 0);
    EXPECT_TRUE(run.Windows().empty());
    std::string err = run.desk().TakeStderr();
    EXPECT_EQ(WithoutCodes(err), c.stderrText);
    if (std::string(c.failing) == "WinCreateMsgQueue") {
      EXPECT_EQ(err.substr(0, 26), "WinCreateMsgQueue RC(1008)");
    }
    int cBeeps = 0;
    for (const auto& s : run.desk().Sounds()) {
      cBeeps += s.kind == plat::SoundRecord::Kind::Beep && s.a == 1000 && s.b == 100;
    }
    EXPECT_GE(cBeeps, c.cBeeps);
    DisarmAll();
  }
}
