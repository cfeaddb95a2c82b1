// Which records a context menu applies to: their source emphasis while it is open, their marks,
// which outlive it, and the window's directory flag.
#include <gtest/gtest.h>

#include <functional>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using Names = std::vector<std::string>;

using Emphasis = FailpointTest;

namespace {

// Top level: ".", "..", a (a directory holding x), b, c (a directory), f.
void MakeTree(TempTree& t) {
  t.File("a/x");
  t.File("b");
  t.Dir("c");
  t.File("f");
}

// Whether the container itself shows source emphasis: its frame along the window's edges.
bool ContainerFramed(ProgramRun& run, const DirWindow& w) {
  run.desk().WaitIdle(kWaitMs);
  const plat::CellRect r = plat::testing::WindowCells(w.hwndCnr);
  const plat::Surface screen = run.desk().Screen();
  return screen.at(r.col, r.row + r.rows - 1).role == plat::Role::Source;
}

struct Selection {
  std::vector<std::string> names;  // clicked in this order, the first alone, then with Ctrl
};

void Select(ProgramRun& run, const DirWindow& w, const Selection& sel) {
  for (size_t i = 0; i < sel.names.size(); i++) {
    run.ClickRecord(w, sel.names[i], i == 0 ? 0 : KC_CTRL);
  }
}

}  // namespace

TEST_F(Emphasis, EachRequestAppliesToItsRecords) {
  struct Case {
    const char* what;
    Selection selected;
    std::string over;  // "" for empty space
    Names emphasised;  // and marked
    bool fDirSelected;
  };
  const Case cases[] = {
      {"a file, nothing selected", {}, "b", {"b"}, false},
      {"a directory, nothing selected", {}, "a", {"a"}, true},
      {"a file that is not selected", {{"b"}}, "f", {"f"}, false},
      {"one of three selected", {{"a", "b", "c"}}, "b", {"a", "b", "c"}, true},
      {"one of three selected, the only directories . and ..",
       {{".", "..", "f"}},
       "f",
       {".", "..", "f"},
       false},
      {"a record outside a selection of three", {{"a", "b", "c"}}, "f", {"f"}, false},
      {"empty space", {{"a"}}, "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOnTree on(MakeTree);
    ProgramRun& run = on.run;
    const DirWindow& w = on.w;
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    Select(run, w, c.selected);
    const Names selection = NamesWith(w.hwndCnr, CRA_SELECTED);
    ASSERT_EQ(selection, c.selected.names);

    ASSERT_NE(run.MenuByMouse(w, c.over), NULLHANDLE);
    EXPECT_EQ(NamesWith(w.hwndCnr, CRA_SOURCE), c.emphasised);
    EXPECT_EQ(MarkedNames(w.hwndCnr), c.emphasised);
    EXPECT_EQ(ContainerFramed(run, w), c.over.empty());
    INSTANCE inst = InstanceOf(w);
    EXPECT_EQ(inst.fDirSelected, c.fDirSelected);
    PCNRITEM pciUnder = c.over.empty() ? nullptr : ChildNamed(w.hwndCnr, nullptr, c.over);
    EXPECT_EQ(inst.pciSelected, pciUnder);
    // The selection is read, never changed.
    EXPECT_EQ(NamesWith(w.hwndCnr, CRA_SELECTED), selection);

    // At the menu's end the emphasis goes; the marks and the record under the mouse stay.
    EXPECT_TRUE(run.EscapeMenu(w));
    EXPECT_EQ(NamesWith(w.hwndCnr, CRA_SOURCE), Names{});
    EXPECT_FALSE(ContainerFramed(run, w));
    EXPECT_EQ(MarkedNames(w.hwndCnr), c.emphasised);
    inst = InstanceOf(w);
    EXPECT_FALSE(inst.fDirSelected);
    EXPECT_EQ(inst.pciSelected, pciUnder);

    // The next request clears the marks first, also over empty space.
    ASSERT_NE(run.MenuByMouse(w, ""), NULLHANDLE);
    EXPECT_EQ(MarkedNames(w.hwndCnr), Names{});
    EXPECT_TRUE(run.EscapeMenu(w));
    EXPECT_TRUE(run.desk().MessageBoxes().empty());
    EXPECT_EQ(on.Close(), 0);
  }
}

TEST_F(Emphasis, MarksBelowTheTopLevelAreLeftAlone) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  run.ClickRecord(w, "a");
  run.desk().Char(U'+');  // the tree shows x below a
  ASSERT_NE(run.MenuByMouse(w, "x"), NULLHANDLE);
  EXPECT_EQ(NamesWith(w.hwndCnr, CRA_SOURCE), Names{"x"});
  EXPECT_TRUE(run.EscapeMenu(w));
  // Only the top level is cleared by the next request: x keeps its mark.
  ASSERT_NE(run.MenuByMouse(w, "b"), NULLHANDLE);
  EXPECT_EQ(MarkedNames(w.hwndCnr), (Names{"x", "b"}));
  EXPECT_TRUE(run.EscapeMenu(w));
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(Emphasis, CountOfTheSelection) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM b = ChildNamed(w.hwndCnr, nullptr, "b");
  PCNRITEM f = ChildNamed(w.hwndCnr, nullptr, "f");
  const auto count = [&](PCNRITEM pci) {
    return OnPeer([&] { return CountSelectedRecs(w.hwndCnr, pci); });
  };
  EXPECT_EQ(count(nullptr), 0);
  EXPECT_EQ(count(b), -1) << "nothing selected";
  Select(run, w, {{"a", "b", "c"}});
  EXPECT_EQ(count(b), 3);
  EXPECT_EQ(count(f), -1);
  // A query that fails ends the walk: what it answers is no record.
  Arm("CM_QUERYRECORDEMPHASIS", PMERR_FAILPOINT);
  EXPECT_EQ(count(b), -1);
  EXPECT_EQ(count(nullptr), 0);
  plat::testing::failpoints::DisarmAll();
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(Emphasis, FailedQueriesAndChangesAreReportedOrPassedOver) {
  struct Case {
    const char* what;
    const char* failpoint;
    int count;
    int skip;
    bool atEnd;  // armed while the menu is open (for its end) rather than before the request
    std::string over;
    Names emphasisOpen;  // while the menu is open
    Names marks;
    std::vector<std::string> reports;
    Names emphasisAfter;
  };
  const Case cases[] = {
      // The walks over the selection end at an error: only the record under the mouse is
      // treated, and nothing is reached through the error answer.
      {"the selection cannot be walked",
       "CM_QUERYRECORDEMPHASIS",
       -1,
       0,
       false,
       "b",
       {"b"},
       {"b"},
       {},
       {}},
      {"the emphasised records cannot be walked at the end",
       "CM_QUERYRECORDEMPHASIS",
       -1,
       0,
       true,
       "b",
       {"a", "b", "c"},
       {"a", "b", "c"},
       {},
       {"a", "c"}},
      {"the record under the mouse keeps its emphasis",
       "CM_SETRECORDEMPHASIS",
       1,
       0,
       true,
       "b",
       {"a", "b", "c"},
       {"a", "b", "c"},
       {"TurnOff..Emphasis CM_SETRECORDEMPHASIS failed! RC(1015)"},
       {"b"}},
      {"another record keeps its emphasis",
       "CM_SETRECORDEMPHASIS",
       1,
       1,
       true,
       "b",
       {"a", "b", "c"},
       {"a", "b", "c"},
       {"TurnOff... CM_SETRECORDEMPHASIS failed! RC(1015)"},
       {"a"}},
      {"the container keeps its emphasis",
       "CM_SETRECORDEMPHASIS",
       1,
       0,
       true,
       "",
       {},
       {},
       {"TurnOff...Emphasis CM_SETRECORDEMPHASIS failed! RC(1015)"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOnTree on(MakeTree);
    ProgramRun& run = on.run;
    const DirWindow& w = on.w;
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    Select(run, w, {{"a", "b", "c"}});
    if (!c.atEnd) Arm(c.failpoint, PMERR_FAILPOINT, c.count, c.skip);
    ASSERT_NE(run.MenuByMouse(w, c.over), NULLHANDLE);
    plat::testing::failpoints::DisarmAll();
    EXPECT_EQ(NamesWith(w.hwndCnr, CRA_SOURCE), c.emphasisOpen);
    EXPECT_EQ(MarkedNames(w.hwndCnr), c.marks);

    if (c.atEnd) Arm(c.failpoint, PMERR_FAILPOINT, c.count, c.skip);
    run.desk().Key(VK_ESC);
    for (const std::string& report : c.reports) EXPECT_EQ(run.AnswerBox(), report);
    ASSERT_TRUE(run.WaitMenuEnded(w));
    plat::testing::failpoints::DisarmAll();
    EXPECT_TRUE(run.desk().MessageBoxes().empty()) << run.BoxText();
    EXPECT_EQ(NamesWith(w.hwndCnr, CRA_SOURCE), c.emphasisAfter);
    EXPECT_EQ(ContainerFramed(run, w), c.over.empty() && !c.reports.empty());
    EXPECT_EQ(MarkedNames(w.hwndCnr), c.marks);
    EXPECT_EQ(on.Close(), 0);
  }
}
