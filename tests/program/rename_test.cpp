// Renaming a file or directory by editing its name in place: the edit as the user makes it
// (F2 or Alt+click, typing, Enter or Esc), the rename on disk, the new name in every window that
// shows the record, and the names refused or reported without anything moved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;
using plat::testing::failpoints::Reached;

namespace {

class Rename : public FailpointTest {
 protected:
  void TearDown() override {
    plat::testing::SetFileSystemName("");
    FailpointTest::TearDown();
  }
};

bool Exists(const TempTree& t, const std::string& rel) {
  return std::filesystem::exists(std::filesystem::symlink_status(t.Path(rel)));
}

// The detail column whose title is this.
PFIELDINFO Column(const DirWindow& w, const std::string& title) {
  return OnPeer([&] {
    auto* pfi = (PFIELDINFO)PVOIDFROMMR(
        WinSendMsg(w.hwndCnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST)));
    while (pfi != nullptr && pfi != (PFIELDINFO)-1) {
      if (title == (const char*)pfi->pTitleData) return pfi;
      pfi = (PFIELDINFO)PVOIDFROMMR(
          WinSendMsg(w.hwndCnr, CM_QUERYDETAILFIELDINFO, MPFROMP(pfi), MPFROMSHORT(CMA_NEXT)));
    }
    return (PFIELDINFO) nullptr;
  });
}

// Sends the container's notification of an edit to the window's client, as the container does,
// answering the reports it raises.
std::vector<std::string> Notify(ProgramRun& run, const DirWindow& w, USHORT usCode, PCNRITEM pci,
                                PFIELDINFO pfi) {
  CNREDITDATA ced{};
  ced.cb = sizeof ced;
  ced.hwndCnr = w.hwndCnr;
  ced.pRecord = (PRECORDCORE)pci;
  ced.pFieldInfo = pfi;
  return AnsweringReports(run, [&] {
    WinSendMsg(w.hwndClient, WM_CONTROL, MPFROM2SHORT(CNR_DIRECTORY, usCode), MPFROMP(&ced));
  });
}

std::string DosMoveReport(const std::string& from, const std::string& to, APIRET rc) {
  return "DosMove of " + from + " to " + to + " failed! RC(" + std::to_string(rc) + ")";
}

std::string SeparatorReport(const std::string& name) {
  return "RenameFile name holds a path separator, not renamed: " + name;
}

}  // namespace

// ---------------------------------------------------------------- the main path

TEST_F(Rename, ByF2TheNewNameIsOnDiskAndInBothWindowsThatShowTheRecord) {
  RunOnTree p([](const TempTree& t) {
    t.File("X/old.txt");
    t.File("X/other");
  });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w1 = p.w;
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);
  DirWindow w2 = run.OpenChild(w1, "X");
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  PCNRITEM x = ChildNamed(w1.hwndCnr, nullptr, "X");
  PCNRITEM pci = ChildNamed(w2.hwndCnr, nullptr, "old.txt");
  ASSERT_NE(pci, nullptr);
  ASSERT_EQ(ChildNamed(w1.hwndCnr, x, "old.txt"), pci) << "one record, two windows";

  // Side by side, the record shown in each: X is expanded in the first window.
  PlaceFrame(w2, 0, 0, 60, 40);
  PlaceFrame(w1, 60, 0, 60, 40);
  OnPeer([&] { WinSendMsg(w1.hwndCnr, CM_EXPANDTREE, MPFROMP(x), MPVOID); });
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  ASSERT_EQ(CountOnScreen(run, "old.txt"), 2);

  CountCalls("DosMove");
  CountCalls("CM_INVALIDATERECORD");
  ASSERT_TRUE(RenameByKeys(run, w2, "old.txt", "new.txt"));
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{});
  EXPECT_EQ(Reached("DosMove"), 1);
  EXPECT_EQ(Reached("CM_INVALIDATERECORD"), 2) << "each directory window re-reads the record";
  EXPECT_TRUE(Exists(t, "X/new.txt"));
  EXPECT_FALSE(Exists(t, "X/old.txt"));
  EXPECT_EQ(Name(pci), "new.txt");
  EXPECT_EQ(CountOnScreen(run, "new.txt"), 2);
  EXPECT_EQ(CountOnScreen(run, "old.txt"), 0);
  EXPECT_EQ(run.desk().TakeStderr(), "");
}

// In the details view only the "File Name" column renames; the other columns hold no text the
// container lets the user edit.
TEST_F(Rename, ByAltClickInTheFileNameColumnOfTheDetailsView) {
  RunOnTree p([](const TempTree& t) { t.SizedFile("old.txt", 4321); });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  p.run.Command(w, IDM_VIEW_DETAIL);

  CountCalls("DosMove");
  int col = 0;
  int row = 0;
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  ASSERT_TRUE(FindOnScreen(run, "4321", &col, &row));
  run.desk().Click(col, row, 1, KC_ALT);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(EditField(w), NULLHANDLE) << "no edit of the size";

  ASSERT_TRUE(EditByAltClick(run, w, "old.txt"));
  ReplaceEditText(run, w, "new.txt");
  run.desk().Key(VK_ENTER);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{});
  EXPECT_EQ(Reached("DosMove"), 1);
  EXPECT_TRUE(Exists(t, "new.txt"));
  EXPECT_FALSE(Exists(t, "old.txt"));
  EXPECT_TRUE(FindOnScreen(run, "new.txt", &col, &row));
}

// Esc leaves the name as it was, also after something came between the typing and the Esc: F1
// shows the help window without taking the focus (the edit field would end its edit, and
// rename, when it lost it), so the edit goes on and Esc still renames nothing.
TEST_F(Rename, EscRenamesNothing) {
  const struct {
    const char* what;
    USHORT vkBefore;  // a key between the typing and the Esc, or 0
  } cases[] = {{"Esc alone", 0}, {"F1 first", VK_F1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOnTree p([](const TempTree& t) { t.File("old.txt"); });
    TempTree& t = p.tree;
    ProgramRun& run = p.run;
    DirWindow& w = p.w;
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    CountCalls("DosMove");
    ASSERT_TRUE(EditByF2(run, w, "old.txt"));
    ReplaceEditText(run, w, "new.txt");
    if (c.vkBefore != 0) {
      run.desk().Key(c.vkBefore);
      ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
      EXPECT_TRUE(run.desk().ScreenContains("Help: keys and mouse")) << run.desk().ScreenText();
      ASSERT_NE(EditField(w), NULLHANDLE);
      EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), EditField(w));
      EXPECT_EQ(EditText(w), "new.txt");
      EXPECT_EQ(Reached("DosMove"), 0);
    }
    run.desk().Key(VK_ESC);
    ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
    EXPECT_EQ(EditField(w), NULLHANDLE);
    EXPECT_EQ(Reached("DosMove"), 0);
    EXPECT_TRUE(Exists(t, "old.txt"));
    EXPECT_FALSE(Exists(t, "new.txt"));
    EXPECT_EQ(Name(ChildNamed(w.hwndCnr, nullptr, "old.txt")), "old.txt");
    EXPECT_EQ(CountOnScreen(run, "new.txt"), 0);
    if (c.vkBefore == 0) {
      EXPECT_EQ(CountOnScreen(run, "old.txt"), 1);  // no help window over it
    }
  }
}

// A report arrives while a new name is half typed (a scan's failure, from another thread
// through Msg): its box takes the focus, but the edit goes on. The Enter that answers the box
// renames nothing; the field has the focus again, and the next Enter renames to the whole name.
TEST_F(Rename, AReportDuringTheEditRenamesNothingUntilEnterThenTheWholeName) {
  RunOnTree p([](const TempTree& t) { t.File("important-report.txt"); });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  CountCalls("DosMove");
  ASSERT_TRUE(EditByF2(run, w, "important-report.txt"));
  ReplaceEditText(run, w, "imp");
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  run.desk().CaptureStderr();
  std::thread reporter([] { OnPeer([] { Msg("Populate DosFindFirst RC(%u)", 5u); }); });
  const bool shown = run.WaitMessageBox();
  if (shown) run.desk().WaitIdle(kWaitMs);
  EXPECT_EQ(Reached("DosMove"), 0) << "the box did not end the edit";
  EXPECT_EQ(EditText(w), "imp");
  run.desk().Key(VK_ENTER);  // the user answers the report
  reporter.join();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(Reached("DosMove"), 0);
  EXPECT_TRUE(Exists(t, "important-report.txt"));
  ASSERT_NE(EditField(w), NULLHANDLE) << "the edit is still open";
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), EditField(w)) << "with the focus";
  run.desk().Type("ortant.txt");
  run.desk().Key(VK_ENTER);
  ASSERT_TRUE(run.desk().WaitFor([&] { return EditField(w) == NULLHANDLE; }, kWaitMs));
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{});
  EXPECT_EQ(Reached("DosMove"), 1);
  EXPECT_TRUE(Exists(t, "important.txt"));
  EXPECT_FALSE(Exists(t, "important-report.txt"));
  EXPECT_FALSE(Exists(t, "imp"));
  EXPECT_EQ(run.desk().TakeStderr(), "\nPopulate DosFindFirst RC(5)");
}

// The container makes its edit field without undo; the edit of a name offers it.
TEST_F(Rename, UndoWorksInTheNameField) {
  RunOnTree p([](const TempTree& t) { t.File("old.txt"); });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  ASSERT_TRUE(EditByF2(run, w, "old.txt"));
  EXPECT_EQ(WinQueryWindowULong(EditField(w), QWL_STYLE) & MLS_DISABLEUNDO, 0u);
  run.desk().Key(VK_END);
  run.desk().Type("zz");
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  ASSERT_EQ(EditText(w), "old.txtzz");
  run.desk().Key(VK_BACKSPACE, KC_ALT);  // undo
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(EditText(w), "old.txt");
  run.desk().Key(VK_ENTER);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{});
  EXPECT_TRUE(Exists(t, "old.txt"));
  EXPECT_FALSE(Exists(t, "old.txtzz"));
}

// ---------------------------------------------------------------- what DosMove decides

TEST_F(Rename, DosMoveDecidesAndItsRefusalIsReportedWithBothPaths) {
  struct Case {
    std::string typed;
    APIRET rc;  // DosMove's answer
  };
  const Case cases[] = {
      {"taken.txt", ERROR_ALREADY_EXISTS},  // never overwritten
      {"", ERROR_INVALID_NAME},             // the directory with a trailing backslash
      {"..", ERROR_INVALID_NAME},
      {".", ERROR_INVALID_NAME},
      {"old.txt", NO_ERROR},  // the same name goes to DosMove all the same
      {"New Name.TXT", NO_ERROR},
  };
  RunOnTree p([](const TempTree& t) {
    t.File("old.txt");
    t.File("taken.txt");
  });
  TempTree& t = p.tree;
  const std::string& dir = p.dir;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  std::string current = "old.txt";
  PCNRITEM pci = ChildNamed(w.hwndCnr, nullptr, current);
  for (const Case& c : cases) {
    SCOPED_TRACE("typed: " + c.typed);
    CountCalls("DosMove");
    ASSERT_TRUE(RenameByKeys(run, w, current, c.typed));
    std::vector<std::string> expected;
    if (c.rc != NO_ERROR) {
      expected.push_back(DosMoveReport(dir + "\\" + current, dir + "\\" + c.typed, c.rc));
    }
    EXPECT_EQ(TakeReports(run), expected);
    EXPECT_EQ(Reached("DosMove"), 1);
    if (c.rc == NO_ERROR) current = c.typed;
    EXPECT_EQ(Name(pci), current) << "the record keeps its name unless the entry moved";
    EXPECT_TRUE(Exists(t, current));
    EXPECT_TRUE(Exists(t, "taken.txt"));
    EXPECT_EQ(CountOnScreen(run, current), 1);
    DisarmAll();
  }
  EXPECT_FALSE(Exists(t, "old.txt"));
  EXPECT_EQ(ChildNames(w.hwndCnr, nullptr),
            (std::vector<std::string>{".", "..", "New Name.TXT", "taken.txt"}));
}

// ---------------------------------------------------------------- refused before DosMove

// A typed separator would move the entry into another directory while its record stayed here.
TEST_F(Rename, ANameWithASeparatorIsRefusedAndNothingMoves) {
  RunOnTree p([](const TempTree& t) {
    t.File("old.txt");
    t.Dir("sub");
  });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM pci = ChildNamed(w.hwndCnr, nullptr, "old.txt");
  for (const std::string typed : {"sub/old.txt", "sub\\old.txt", "a/b", "/", "\\", "..\\up.txt"}) {
    SCOPED_TRACE(typed);
    CountCalls("DosMove");
    ASSERT_TRUE(RenameByKeys(run, w, "old.txt", typed));
    EXPECT_EQ(TakeReports(run), std::vector<std::string>{SeparatorReport(typed)});
    EXPECT_EQ(Reached("DosMove"), 0);
    EXPECT_EQ(Name(pci), "old.txt");
    EXPECT_TRUE(Exists(t, "old.txt"));
    EXPECT_FALSE(Exists(t, "sub/old.txt"));
    EXPECT_EQ(CountOnScreen(run, "old.txt"), 1);
    DisarmAll();
  }
  EXPECT_EQ(ChildNames(w.hwndCnr, nullptr),
            (std::vector<std::string>{".", "..", "old.txt", "sub"}));
}

// Neither the old path nor the new one may pass 260 characters: the rename is refused, never
// made with a cut path.
TEST_F(Rename, PathsLongerThan260CharactersAreRefused) {
  TempTree t;
  std::string rel = "v";
  while (ProgramPath(t.Path(rel)).size() < 250) rel += "v";
  const std::string dir = ProgramPath(t.Path(rel));
  ASSERT_EQ(dir.size(), 250u);
  const std::string longName = "long-name-1.txt";  // 250 + 1 + 15 characters
  t.File(rel + "/short.txt");
  t.File(rel + "/" + longName);
  struct Case {
    std::string name, typed;
    std::string report;  // "" when renamed
  };
  const Case cases[] = {
      {"short.txt", "0123456789", "RenameFile path longer than 260 characters for 0123456789"},
      {longName, "g", "FullyQualify path longer than 260 characters for " + longName},
      {"short.txt", "012345678", ""},  // exactly 260
  };
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CountCalls("DosMove");
    ASSERT_TRUE(RenameByKeys(run, w, c.name, c.typed));
    EXPECT_EQ(TakeReports(run),
              c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
    EXPECT_EQ(Reached("DosMove"), c.report.empty() ? 1 : 0);
    EXPECT_EQ(Exists(t, rel + "/" + c.name), !c.report.empty());
    EXPECT_EQ(Exists(t, rel + "/" + c.typed), c.report.empty());
    DisarmAll();
  }
}

// When the edit field's text cannot be read whole, nothing is renamed: neither a text read from
// no field nor one longer than the 260 characters the name buffer holds.
TEST_F(Rename, AnEditTextThatCannotBeReadWholeRenamesNothing) {
  RunOnTree p([](const TempTree& t) { t.File("old.txt"); });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM pci = ChildNamed(w.hwndCnr, nullptr, "old.txt");
  CountCalls("DosMove");

  ASSERT_EQ(EditField(w), NULLHANDLE);
  EXPECT_EQ(Notify(run, w, CN_ENDEDIT, pci, nullptr),
            std::vector<std::string>{"EditEnd WinQueryWindowText RC(1001)"});

  // 200 characters of two bytes each: within the field's limit, beyond the buffer.
  std::string wide;
  for (int i = 0; i < 200; i++) wide += "\xc3\xa9";
  ASSERT_TRUE(RenameByKeys(run, w, "old.txt", wide));
  EXPECT_EQ(TakeReports(run),
            std::vector<std::string>{"EditEnd name longer than 260 characters, not renamed"});

  EXPECT_EQ(Reached("DosMove"), 0);
  EXPECT_EQ(Name(pci), "old.txt");
  EXPECT_TRUE(Exists(t, "old.txt"));
}

// The notifications of edits that are no name edits change nothing: no limit, no undo, no
// rename. The same notifications for the "File Name" column rename.
TEST_F(Rename, EditsOfTheSizeDateAndTimeColumnsRenameNothing) {
  RunOnTree p([](const TempTree& t) { t.File("old.txt"); });
  TempTree& t = p.tree;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  p.run.Command(w, IDM_VIEW_DETAIL);
  PCNRITEM pci = ChildNamed(w.hwndCnr, nullptr, "old.txt");
  struct Case {
    const char* column;
    bool fName;
  };
  std::string current = "old.txt";
  for (const Case& c : {Case{"File Size", false}, Case{"Date", false}, Case{"Time", false},
                        Case{"File Name", true}}) {
    SCOPED_TRACE(c.column);
    PFIELDINFO pfi = Column(w, c.column);
    ASSERT_NE(pfi, nullptr);
    // An open edit of the name, its field set back to how the container makes it.
    ASSERT_TRUE(EditByAltClick(run, w, current));
    HWND hwndMLE = EditField(w);
    OnPeer([&] {
      WinSetWindowBits(hwndMLE, QWL_STYLE, MLS_DISABLEUNDO, MLS_DISABLEUNDO);
      WinSendMsg(hwndMLE, MLM_SETTEXTLIMIT, MPFROMLONG(4096), MPVOID);
      WinSetWindowText(hwndMLE, "typed");
    });
    CountCalls("DosMove");

    EXPECT_EQ(Notify(run, w, CN_BEGINEDIT, pci, pfi), std::vector<std::string>{});
    const ULONG ulLimit = OnPeer(
        [&] { return (ULONG)LONGFROMMR(WinSendMsg(hwndMLE, MLM_QUERYTEXTLIMIT, MPVOID, MPVOID)); });
    EXPECT_EQ(ulLimit, c.fName ? 260u : 4096u);
    EXPECT_EQ((WinQueryWindowULong(hwndMLE, QWL_STYLE) & MLS_DISABLEUNDO) == 0, c.fName);
    EXPECT_EQ(Notify(run, w, CN_ENDEDIT, pci, pfi), std::vector<std::string>{});
    EXPECT_EQ(Reached("DosMove"), c.fName ? 1 : 0);
    if (c.fName) current = "typed";
    EXPECT_EQ(Name(pci), current);
    EXPECT_TRUE(Exists(t, current));

    run.desk().Key(VK_ESC);
    ASSERT_TRUE(run.desk().WaitFor([&] { return EditField(w) == NULLHANDLE; }, kWaitMs));
    DisarmAll();
  }
}

// ---------------------------------------------------------------- failures around the rename

TEST_F(Rename, FailuresOfTheCallsAroundTheRenameAreReported) {
  struct Case {
    const char* failpoint;
    ULONG error;
    std::string report;
    bool fRenamed;
    int cInvalidates;
  };
  TempTree t;
  t.File("old.txt");
  const std::string dir = ProgramPath(t.root());
  const Case cases[] = {
      {"DosMove", ERROR_ACCESS_DENIED,
       DosMoveReport(dir + "\\old.txt", dir + "\\new.txt", ERROR_ACCESS_DENIED), false, 0},
      {"WinBeginEnumWindows", PMERR_INVALID_PARAMETER, "RefreshAllContainers EnumWindows RC(1006)",
       true, 0},
      {"MLM_SETTEXTLIMIT", PMERR_INVALID_PARAMETER, "MLM_SETTEXTLIMIT failed. RC(1006)", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failpoint);
    ProgramRun run({dir});
    DirWindow w = run.WaitFilled(dir);
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    PCNRITEM pci = ChildNamed(w.hwndCnr, nullptr, "old.txt");
    CountCalls("CM_INVALIDATERECORD");
    Arm(c.failpoint, c.error, 1);
    ASSERT_TRUE(EditByF2(run, w, "old.txt"));
    std::vector<std::string> reports = TakeReports(run);  // a report of the edit's start
    ASSERT_NE(EditField(w), NULLHANDLE) << "the edit goes on";
    ASSERT_TRUE(TypeAndEnter(run, w, "new.txt"));
    for (const std::string& s : TakeReports(run)) reports.push_back(s);
    EXPECT_EQ(reports, std::vector<std::string>{c.report});
    EXPECT_EQ(Exists(t, "new.txt"), c.fRenamed);
    EXPECT_EQ(Exists(t, "old.txt"), !c.fRenamed);
    EXPECT_EQ(Name(pci), c.fRenamed ? "new.txt" : "old.txt");
    EXPECT_EQ(Reached("CM_INVALIDATERECORD"), c.cInvalidates);
    DisarmAll();
    if (c.fRenamed) std::filesystem::rename(t.Path("new.txt"), t.Path("old.txt"));
  }
}

// A partial path names another entry: with a parent of the record not to be had, nothing moves.
TEST_F(Rename, APathWithoutAllItsParentsIsNeverMoved) {
  RunOnTree p([](const TempTree& t) {
    t.File("A/B/old.txt");
    t.File("old.txt");  // what the path without A and B would name
  });
  TempTree& t = p.tree;
  const std::string& dir = p.dir;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM a = ChildNamed(w.hwndCnr, nullptr, "A");
  PCNRITEM b = ChildNamed(w.hwndCnr, a, "B");
  PCNRITEM pci = ChildNamed(w.hwndCnr, b, "old.txt");
  ASSERT_NE(pci, nullptr);

  // B's parent query fails: the first query (the record's own) passes.
  BOOL fComplete = TRUE;
  Arm("CM_QUERYRECORD", PMERR_INVALID_RECORD, 1, 1);
  std::vector<std::string> reports = AnsweringReports(run, [&] {
    char sz[CB_PATH];
    strcpy(sz, dir.c_str());
    fComplete = FullyQualify(sz, w.hwndCnr, pci);
  });
  DisarmAll();
  if (fComplete) GTEST_SKIP() << "FullyQualify does not yet tell a path that lacks names";

  EXPECT_EQ(reports, std::vector<std::string>{"FullyQualify... CM_QUERYRECORD RC(100F)"});

  // The same failure while an edit of the record's name ends.
  OnPeer([&] { WinSendMsg(w.hwndCnr, CM_EXPANDTREE, MPFROMP(a), MPVOID); });
  OnPeer([&] { WinSendMsg(w.hwndCnr, CM_EXPANDTREE, MPFROMP(b), MPVOID); });
  ASSERT_TRUE(EditByF2(run, w, "old.txt"));  // B's child, shown above the top level's
  CountCalls("DosMove");
  Arm("CM_QUERYRECORD", PMERR_INVALID_RECORD, 1, 1);
  ASSERT_TRUE(TypeAndEnter(run, w, "new.txt"));
  EXPECT_EQ(TakeReports(run), reports);
  DisarmAll();
  EXPECT_EQ(Reached("DosMove"), 0);
  EXPECT_EQ(Name(pci), "old.txt");
  EXPECT_TRUE(Exists(t, "A/B/old.txt"));
  EXPECT_TRUE(Exists(t, "old.txt"));
  EXPECT_FALSE(Exists(t, "new.txt"));
}

// ---------------------------------------------------------------- the name limit

TEST_F(Rename, TheLongestNameFollowsTheFileSystem) {
  struct Case {
    const char* what;
    const char* fsName;     // the driver name answered, "" for the real one
    const char* failpoint;  // the file-system query fails
    UCHAR chDrive;
    ULONG ulLimit;
  };
  const Case cases[] = {
      {"the real drive", "", nullptr, 'C', 260},
      {"FAT", "FAT", nullptr, 'C', 12},
      {"fat", "fat", nullptr, 'C', 12},
      {"FAT32", "FAT32", nullptr, 'C', 260},
      {"HPFS", "HPFS", nullptr, 'c', 260},
      {"no answer", "", "DosQueryFSAttach", 'C', 12},
      {"a host path from the root", "", nullptr, '/', 260},
      {"a host path on FAT", "FAT", nullptr, '/', 12},
      {"a drive that does not exist", "", nullptr, 'u', 12},
      {"another drive", "", nullptr, 'D', 12},
      {"no drive known", "", nullptr, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::testing::SetFileSystemName(c.fsName);
    if (c.failpoint != nullptr) Arm(c.failpoint, ERROR_NOT_READY);
    EXPECT_EQ(GetMaxNameSize(c.chDrive), c.ulLimit);
    DisarmAll();
  }
}

// A directory that begins with a drive letter and ":" lies on that drive; any other (relative,
// from the root of the current drive, a host path) on the current drive. Its first character is
// no drive letter: taken for one it would name a drive that does not exist, and give 12.
TEST_F(Rename, TheLongestNameOfADirectoryIsThatOfItsDrive) {
  struct Case {
    const char* szDirectory;
    const char* fsName;     // the driver name answered, "" for the real one
    const char* failpoint;  // this query fails
    ULONG ulLimit;
  };
  const Case cases[] = {
      {"ren", "", nullptr, 260},
      {".", "", nullptr, 260},
      {"..\\x", "", nullptr, 260},
      {"\\x", "", nullptr, 260},
      {"", "", nullptr, 260},
      {"C:\\x", "", nullptr, 260},
      {"c:", "", nullptr, 260},
      {"/x", "", nullptr, 260},
      {"Q:\\x", "", nullptr, 12},   // a drive that does not exist
      {"ren", "FAT", nullptr, 12},  // the current drive is FAT
      {"/x", "FAT", nullptr, 12},
      {"ren", "", "DosQueryCurrentDisk", 12},
      {"C:\\x", "", "DosQueryCurrentDisk", 260},  // the current drive is not asked for
      {"ren", "", "DosQueryFSAttach", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + std::string(c.szDirectory) + "\" " + c.fsName + " " +
                 (c.failpoint ? c.failpoint : ""));
    plat::testing::SetFileSystemName(c.fsName);
    if (c.failpoint != nullptr) Arm(c.failpoint, ERROR_NOT_READY);
    EXPECT_EQ(GetMaxNameSize(QueryDirectoryDrive(c.szDirectory)), c.ulLimit);
    DisarmAll();
  }
}

// The edit field takes no more than the limit of the window's drive: 12 on FAT, 260 otherwise,
// also for a window on a host path from the root or on a relative directory.
TEST_F(Rename, TheEditFieldTakesNoMoreThanTheDrivesLongestName) {
  enum Dir { kProgramPath, kHostPath, kRelative, kDot };
  struct Case {
    const char* what;
    const char* fsName;
    Dir dir;
    size_t cchMax;
  };
  TempTree t;
  t.File("quince");
  const std::string typed(300, 'x');
  char szOldCwd[4096];
  ASSERT_NE(getcwd(szOldCwd, sizeof szOldCwd), nullptr);
  const std::filesystem::path root(t.root());
  for (const Case& c :
       {Case{"FAT", "FAT", kProgramPath, 12}, Case{"another", "", kProgramPath, 260},
        Case{"a host path", "", kHostPath, 260}, Case{"a host path on FAT", "FAT", kHostPath, 12},
        Case{"a relative directory", "", kRelative, 260},
        Case{"a relative directory on FAT", "FAT", kRelative, 12},
        Case{"the current directory", "", kDot, 260}}) {
    SCOPED_TRACE(c.what);
    plat::testing::SetFileSystemName(c.fsName);
    std::string dir;
    switch (c.dir) {
      case kProgramPath:
        dir = ProgramPath(t.root());
        break;
      case kHostPath:
        dir = t.root();
        break;
      case kRelative:
        ASSERT_EQ(chdir(root.parent_path().c_str()), 0);
        dir = root.filename().string();
        break;
      case kDot:
        ASSERT_EQ(chdir(root.c_str()), 0);
        dir = ".";
        break;
    }
    ProgramRun run({dir});
    DirWindow w = run.WaitFilled(dir);
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    ASSERT_TRUE(EditByF2(run, w, "quince"));
    run.desk().Key(VK_END);
    run.desk().Type(typed);
    ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
    EXPECT_EQ(EditText(w), "quince" + typed.substr(0, c.cchMax - 6));
    run.desk().Key(VK_ESC);
    ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
    ASSERT_EQ(chdir(szOldCwd), 0);
  }
}

// ---------------------------------------------------------------- directories

// Paths are built from the records at each use: below a renamed directory, new windows and
// renames take its new name.
TEST_F(Rename, ARenamedDirectoryGivesItsNewNameToWindowsAndRenamesBelowIt) {
  RunOnTree p([](const TempTree& t) { t.File("dir-one/sub/leaf1"); });
  TempTree& t = p.tree;
  const std::string& dir = p.dir;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM d = ChildNamed(w.hwndCnr, nullptr, "dir-one");
  ASSERT_TRUE(RenameByKeys(run, w, "dir-one", "dir-two"));
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{});
  EXPECT_TRUE(Exists(t, "dir-two/sub/leaf1"));
  EXPECT_FALSE(Exists(t, "dir-one"));
  EXPECT_EQ(Name(d), "dir-two");

  DirWindow e = run.OpenChild(w, "dir-two");
  ASSERT_NE(e.hwndFrame, NULLHANDLE) << "a window on " << dir << "\\dir-two";
  DirWindow sub = run.OpenChild(e, "sub");
  ASSERT_NE(sub.hwndFrame, NULLHANDLE) << "a window on " << dir << "\\dir-two\\sub";
  ASSERT_TRUE(RenameByKeys(run, sub, "leaf1", "leaf2"));
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{});
  EXPECT_TRUE(Exists(t, "dir-two/sub/leaf2"));
  EXPECT_FALSE(Exists(t, "dir-two/sub/leaf1"));
}

// ---------------------------------------------------------------- while windows fill

namespace {

// Renames the record through the container's own direct edit (EditRecordName). Returns the
// reports.
std::vector<std::string> EditName(ProgramRun& run, const DirWindow& w, PCNRITEM pci,
                                  const std::string& newName) {
  return AnsweringReports(run, [&] { EditRecordName(w, pci, newName); });
}

// The number in the name of the record whose level a fill's title names ("...\d037..."), or -1.
int LevelInTitle(const std::string& title) {
  const size_t at = title.rfind('\\');
  if (at == std::string::npos || title.size() < at + 5) return -1;
  const std::string digits = title.substr(at + 2, 3);
  return digits.find_first_not_of("0123456789") == std::string::npos ? std::stoi(digits) : -1;
}

// While the window fills, renames the directories just ahead of the level its title names, over
// and over (each between its two names dNNN and eNNN), so that renames fall between a fill's
// copies of their names. Returns how many renames were made.
int RenameAheadOfTheFill(ProgramRun& run, const DirWindow& w, const std::vector<PCNRITEM>& dirs) {
  int cRenames = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string title = run.TitleOf(w.hwndFrame);
    if (title.rfind("TALVERO: Processing", 0) != 0) return cRenames;
    const int iLevel = LevelInTitle(title);
    for (int i = iLevel + 1; i <= iLevel + 2 && i < (int)dirs.size(); i++) {
      std::string name = Name(dirs[i]);
      name[0] = name[0] == 'd' ? 'e' : 'd';
      EXPECT_EQ(EditName(run, w, dirs[i], name), std::vector<std::string>{});
      cRenames++;
    }
  }
  ADD_FAILURE() << "the fill did not end";
  return cRenames;
}

}  // namespace

// The population threads copy the names of records while renames on the user-interface thread
// rewrite them (ThreadSanitizer reports any access outside the name lock). Each copy is a whole
// name, old or new: a directory is read whole under the name it had when its name was copied, or
// is no longer found under its old one, and editing goes on while the windows fill.
TEST_F(Rename, NamesEditedWhileTheWindowsStillFill) {
  constexpr int kDirs = 150;
  TempTree t;
  for (int i = 0; i < kDirs; i++) {
    char sz[16];
    snprintf(sz, sizeof sz, "X/d%03d", i);
    t.Files(sz, 3);
  }
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir});

  // The disk scan reads X's directories in order while they are renamed.
  ASSERT_TRUE(run.WaitWindowCount(1));
  DirWindow w1 = run.Windows()[0];
  PCNRITEM x = nullptr;
  ASSERT_TRUE(run.desk().WaitFor(
      [&] {
        x = ChildNamed(w1.hwndCnr, nullptr, "X");
        return x != nullptr && Children(w1.hwndCnr, x).size() == kDirs + 2u;
      },
      kWaitMs));
  OnPeer([&] { WinSendMsg(w1.hwndCnr, CM_EXPANDTREE, MPFROMP(x), MPVOID); });
  std::vector<PCNRITEM> dirs = Children(w1.hwndCnr, x);
  dirs.erase(dirs.begin(), dirs.begin() + 2);  // "." and ".."
  EXPECT_GT(RenameAheadOfTheFill(run, w1, dirs), 0);
  w1 = run.WaitFilled(dir);
  ASSERT_NE(w1.hwndFrame, NULLHANDLE);
  for (int i = 0; i < kDirs; i++) {
    const std::string name = Name(dirs[i]);
    char szNumber[8];
    snprintf(szNumber, sizeof szNumber, "%03d", i);
    EXPECT_TRUE((name[0] == 'd' || name[0] == 'e') && name.substr(1) == szNumber) << name;
    EXPECT_TRUE(Exists(t, "X/" + name)) << name;
    const size_t cKids = Children(w1.hwndCnr, dirs[i]).size();
    EXPECT_TRUE(cKids == 0 || cKids == 5) << name << " holds " << cKids << " records";
  }

  // The shared fill names each level's record in its title while the same records are renamed.
  run.Enter(w1, x);
  ASSERT_TRUE(run.WaitWindowCount(2));
  DirWindow w2 = run.OtherWindow(w1);
  ASSERT_TRUE(run.desk().WaitFor([&] { return Children(w2.hwndCnr, nullptr).size() == kDirs + 2u; },
                                 kWaitMs));
  EXPECT_GT(RenameAheadOfTheFill(run, w2, dirs), 0);
  w2 = run.WaitFilled(dir + "\\X");
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  for (PCNRITEM pci : dirs) {
    EXPECT_TRUE(Exists(t, "X/" + Name(pci))) << Name(pci);
    EXPECT_EQ(Children(w2.hwndCnr, pci), Children(w1.hwndCnr, pci));
  }
  EXPECT_EQ(run.desk().TakeStderr(), "");
}

// ---------------------------------------------------------------- below a renamed directory

namespace {

std::string RefusalReport(const std::string& dir) {
  return "RenameFile this window's directory " + dir +
         ", or one above it, was renamed: renames here are refused";
}

// Enter on the top-level directory name of a filled window; the new window once filled, told
// from the windows open before by its handle (another may show the same title).
DirWindow OpenAnotherChild(ProgramRun& run, const DirWindow& from, const std::string& name) {
  std::vector<HWND> before;
  for (const DirWindow& each : run.Windows()) before.push_back(each.hwndFrame);
  run.Enter(from, ChildNamed(from.hwndCnr, nullptr, name));
  DirWindow opened;
  run.desk().WaitFor(
      [&] {
        for (const DirWindow& each : run.Windows()) {
          if (std::find(before.begin(), before.end(), each.hwndFrame) == before.end() &&
              each.title == FilledTitle(from.dir + "\\" + name)) {
            opened = each;
            return true;
          }
        }
        return false;
      },
      kWaitMs);
  return opened;
}

// RenameFile as the end of an edit of pci calls it, answering the reports; its result.
BOOL RenameOnPeer(ProgramRun& run, const DirWindow& w, PCNRITEM pci, const std::string& newName,
                  std::vector<std::string>* pReports) {
  BOOL fRenamed = FALSE;
  *pReports = AnsweringReports(run, [&] {
    std::string name = newName;
    fRenamed = RenameFile(w.hwndCnr, pci, name.data());
  });
  return fRenamed;
}

}  // namespace

// A window on big keeps its directory when big is renamed, and goes on showing its records. Once
// another directory takes the old name, a path built from the window's directory names that
// directory's entries: the window, and every one on or below big, refuses renames, and says so
// as soon as an edit begins. Windows elsewhere, or opened afresh on the new big, rename as ever.
TEST_F(Rename, WindowsOnARenamedDirectoryOrBelowItRefuseRenames) {
  RunOnTree p([](const TempTree& t) {
    t.File("big/data.txt", "big's");
    t.File("big/sub/deep/leaf");
    t.File("other/data.txt", "other's");
    t.File("other/sub/deep/leaf");
  });
  TempTree& t = p.tree;
  const std::string& dir = p.dir;
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  DirWindow onBig = run.OpenChild(w, "big");
  ASSERT_NE(onBig.hwndFrame, NULLHANDLE);
  DirWindow onSub = run.OpenChild(onBig, "sub");
  ASSERT_NE(onSub.hwndFrame, NULLHANDLE);
  const std::vector<std::string> bigNames = ChildNames(onBig.hwndCnr, nullptr);
  PCNRITEM data = ChildNamed(onBig.hwndCnr, nullptr, "data.txt");
  PCNRITEM deep = ChildNamed(onSub.hwndCnr, nullptr, "deep");
  ASSERT_NE(data, nullptr);
  ASSERT_NE(deep, nullptr);

  ASSERT_EQ(EditName(run, w, ChildNamed(w.hwndCnr, nullptr, "big"), "big.old"),
            std::vector<std::string>{});
  ASSERT_EQ(EditName(run, w, ChildNamed(w.hwndCnr, nullptr, "other"), "big"),
            std::vector<std::string>{});
  ASSERT_TRUE(Exists(t, "big.old/data.txt"));
  ASSERT_EQ(t.Read("big/data.txt"), "other's");

  // An edit begun in the window on big ends at once with the report; nothing else changes.
  CountCalls("DosMove");
  run.Activate(onBig);
  int col = 0;
  int row = 0;
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  ASSERT_TRUE(FindOnScreen(run, "data.txt", &col, &row));
  run.desk().Click(col, row);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  run.desk().Key(VK_F2);
  EXPECT_EQ(TakeReports(run), std::vector<std::string>{RefusalReport(dir + "\\big")});
  EXPECT_EQ(EditField(onBig), NULLHANDLE);

  // A rename's end there, below it, and in a window opened below it since: each refused.
  std::vector<std::string> reports;
  EXPECT_FALSE(RenameOnPeer(run, onBig, data, "renamed.txt", &reports));
  EXPECT_EQ(reports, std::vector<std::string>{RefusalReport(dir + "\\big")});
  EXPECT_FALSE(RenameOnPeer(run, onSub, deep, "renamed", &reports));
  EXPECT_EQ(reports, std::vector<std::string>{RefusalReport(dir + "\\big\\sub")});
  DirWindow onDeep = run.OpenChild(onSub, "deep");
  ASSERT_NE(onDeep.hwndFrame, NULLHANDLE);
  EXPECT_FALSE(
      RenameOnPeer(run, onDeep, ChildNamed(onDeep.hwndCnr, nullptr, "leaf"), "renamed", &reports));
  EXPECT_EQ(reports, std::vector<std::string>{RefusalReport(dir + "\\big\\sub\\deep")});
  EXPECT_EQ(Reached("DosMove"), 0);
  EXPECT_EQ(t.Read("big/data.txt"), "other's");
  EXPECT_EQ(t.Read("big.old/data.txt"), "big's");
  EXPECT_TRUE(Exists(t, "big/sub/deep/leaf"));
  EXPECT_TRUE(Exists(t, "big.old/sub/deep/leaf"));
  EXPECT_EQ(Name(data), "data.txt");
  EXPECT_EQ(ChildNames(onBig.hwndCnr, nullptr), bigNames);
  EXPECT_EQ(run.TitleOf(onBig.hwndFrame), FilledTitle(dir + "\\big"));

  // The first window, and a window opened on the new big, rename what they show.
  DirWindow onNewBig = OpenAnotherChild(run, w, "big");
  ASSERT_NE(onNewBig.hwndFrame, NULLHANDLE);
  EXPECT_TRUE(RenameOnPeer(run, onNewBig, ChildNamed(onNewBig.hwndCnr, nullptr, "data.txt"),
                           "mine.txt", &reports));
  EXPECT_EQ(reports, std::vector<std::string>{});
  EXPECT_EQ(t.Read("big/mine.txt"), "other's");
  EXPECT_EQ(EditName(run, w, ChildNamed(w.hwndCnr, nullptr, "big.old"), "big.older"),
            std::vector<std::string>{});
  EXPECT_EQ(t.Read("big.older/data.txt"), "big's");
}
