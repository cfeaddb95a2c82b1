// The context menu as the user meets it: the template as the program loads it, the items a
// menu keeps in each situation, where it opens, its cascades, and its failures.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;

using ContextMenu = FailpointTest;

namespace {

// Each test runs the program or its menu template on a test desktop and compares the items it
// reads back with the entries declared here. The failure cases also arm a named failpoint just
// before the click that asks for the menu, then check the error boxes and what is left of the
// menu. kSub is the style of an item that opens a cascade.
constexpr USHORT kSub = MIS_TEXT | MIS_SUBMENU;

// The template's items: texts with their mnemonic marks, ids, styles, in order.
const std::vector<MenuEntry> kViewItems = {
    {"~Tree/icon", IDM_VIEW_TREE, MIS_TEXT, 0, {}},
    {"~Name/flowed", IDM_VIEW_NAME, MIS_TEXT, 0, {}},
    {"~Icon", IDM_VIEW_ICON, MIS_TEXT, 0, {}},
    {"~Details", IDM_VIEW_DETAIL, MIS_TEXT, 0, {}},
    {"T~ext/flowed", IDM_VIEW_TEXT, MIS_TEXT, 0, {}},
};
const std::vector<MenuEntry> kSortItems = {
    {"by ~Name", IDM_SORT_NAME, MIS_TEXT, 0, {}},
    {"by ~Date/Time", IDM_SORT_DATE, MIS_TEXT, 0, {}},
    {"by D~irectory Order", IDM_SORT_DIRORDER, MIS_TEXT, 0, {}},
};
const MenuEntry kView = {"~View    ", IDM_VIEW_SUB, kSub, 0, kViewItems};
const MenuEntry kSort = {"~Sort", IDM_SORT_SUB, kSub, 0, kSortItems};
// The template gives this cascade no items. In the tailored menus below it is expected only where
// its deletion is made to fail.
const MenuEntry kOtherWin = {"~Other Window", IDM_OTHERWIN_SUB, kSub, 0, {}};
const MenuEntry kNewWin = {"~Create New Window", IDM_CREATE_NEWWIN, MIS_TEXT, 0, {}};
const MenuEntry kArrange = {"~Arrange", IDM_ARRANGE, MIS_TEXT, 0, {}};

// The submenu window of a cascade in the open menu, its style and its default item.
struct Cascade {
  bool conditional = false;
  USHORT idDefault = 0;
};
// TRUE in the query makes the search include submenus. The style and the default item belong to
// the submenu's window, not to the item, so its handle has to be fetched first.
Cascade CascadeOf(HWND hwndMenu, USHORT idSub) {
  return OnPeer([&] {
    MENUITEM mi{};
    WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(idSub, TRUE), MPFROMP(&mi));
    Cascade c;
    c.conditional = (WinQueryWindowULong(mi.hwndSubMenu, QWL_STYLE) & MS_CONDITIONALCASCADE) != 0;
    c.idDefault = SHORT1FROMMR(WinSendMsg(mi.hwndSubMenu, MM_QUERYDEFAULTITEMID, MPVOID, MPVOID));
    return c;
  });
}

// A directory of two subdirectories (one with a file in it) and two files; "." and ".." are
// listed too.
void MakeTree(TempTree& t) {
  t.File("d1/inner");
  t.Dir("d2");
  t.File("f1");
  t.File("f2");
}

}  // namespace

TEST_F(ContextMenu, TheLoadedTemplateIsTheTableExactly) {
  plat::testing::TestDesktop desk;
  // Declared outside the lambda because a failed ASSERT there leaves only the lambda. The list
  // then stays empty and the comparison at the end fails as well.
  std::vector<MenuEntry> items;
  RunUi(desk, [&] {
    // The template is loaded directly, without the program's tailoring, so all five top items must
    // be present, including those that a menu in use would drop.
    HWND hwndMenu = WinLoadMenu(NULLHANDLE, NULLHANDLE, ID_CONTEXT_MENU);
    ASSERT_NE(hwndMenu, NULLHANDLE);
    EXPECT_EQ(WinQueryWindowUShort(hwndMenu, QWS_ID), FID_MENU);
    items = MenuEntries(hwndMenu);
    WinDestroyWindow(hwndMenu);
  });
  EXPECT_EQ(items, (std::vector<MenuEntry>{kView, kSort, kOtherWin, kNewWin, kArrange}));
}

TEST_F(ContextMenu, ItemsForEachSituation) {
  struct Case {
    const char* what;
    std::function<void(ProgramRun&, const DirWindow&)> before;  // selection, view, windows
    std::string over;  // the record under the mouse; "" for empty space; "-" for the keyboard
    std::vector<MenuEntry> items;
  };
  // The helpers return the action to run later, once a case has its own program run. They capture
  // by copy because their parameters are gone by then.
  const auto click = [](const char* name, USHORT kc = 0) {
    return [=](ProgramRun& run, const DirWindow& w) { run.ClickRecord(w, name, kc); };
  };
  const auto view = [](USHORT idView) {
    return [=](ProgramRun& run, const DirWindow& w) { run.Command(w, idView); };
  };
  const auto nothing = [](ProgramRun&, const DirWindow&) {};
  // Create New Window stays if the menu's subject includes a directory other than "." and "..".
  // The subject is the record under the mouse, or the whole selection when that record is part of
  // it. So f1 selected together with d2 keeps the item, while f1 outside a selection of d1 loses
  // it. Arrange stays in the icon view only, whatever the mouse is over.
  const Case cases[] = {
      {"empty space", nothing, "", {kView, kSort}},
      {"a file", nothing, "f1", {kView, kSort}},
      {"the . entry", nothing, ".", {kView, kSort}},
      {"the .. entry", nothing, "..", {kView, kSort}},
      {"an openable directory", nothing, "d1", {kView, kSort, kNewWin}},
      {"a directory without children", nothing, "d2", {kView, kSort, kNewWin}},
      {"a selected directory", click("d1"), "d1", {kView, kSort, kNewWin}},
      {"a selected file beside a selected directory",
       [&](ProgramRun& run, const DirWindow& w) {
         run.ClickRecord(w, "f1");
         // KC_CTRL adds d2 to the selection; a plain click would replace f1.
         run.ClickRecord(w, "d2", KC_CTRL);
       },
       "f1",
       {kView, kSort, kNewWin}},
      {"a selected file beside selected . and ..",
       [&](ProgramRun& run, const DirWindow& w) {
         run.ClickRecord(w, ".");
         run.ClickRecord(w, "..", KC_CTRL);
         run.ClickRecord(w, "f2", KC_CTRL);
       },
       "f2",
       {kView, kSort}},
      {"a file outside a selected directory", click("d1"), "f1", {kView, kSort}},
      {"the keyboard on a directory", click("d2"), "-", {kView, kSort, kNewWin}},
      {"the keyboard on a file", click("f2"), "-", {kView, kSort}},
      {"the icon view, a file", view(IDM_VIEW_ICON), "f1", {kView, kSort, kArrange}},
      {"the icon view, empty space", view(IDM_VIEW_ICON), "", {kView, kSort, kArrange}},
      {"the icon view, a directory", view(IDM_VIEW_ICON), "d1", {kView, kSort, kNewWin, kArrange}},
      {"the name view, a directory", view(IDM_VIEW_NAME), "d1", {kView, kSort, kNewWin}},
      {"the details view, a file", view(IDM_VIEW_DETAIL), "f1", {kView, kSort}},
      {"the text view, a file", view(IDM_VIEW_TEXT), "f1", {kView, kSort}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree and program run for each case, so that no selection or view carries over to the
    // next.
    RunOnTree on(MakeTree);
    ProgramRun& run = on.run;
    const DirWindow& w = on.w;
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    c.before(run, w);
    HWND hwndMenu = c.over == "-" ? run.MenuByKeyboard(w) : run.MenuByMouse(w, c.over);
    ASSERT_NE(hwndMenu, NULLHANDLE) << run.desk().ScreenText();
    EXPECT_EQ(run.OpenMenuEntries(w), c.items);
    // Both cascades are conditional, with the same defaults in every menu.
    EXPECT_TRUE(CascadeOf(hwndMenu, IDM_VIEW_SUB).conditional);
    EXPECT_EQ(CascadeOf(hwndMenu, IDM_VIEW_SUB).idDefault, IDM_VIEW_ICON);
    EXPECT_TRUE(CascadeOf(hwndMenu, IDM_SORT_SUB).conditional);
    EXPECT_EQ(CascadeOf(hwndMenu, IDM_SORT_SUB).idDefault, IDM_SORT_DIRORDER);
    EXPECT_TRUE(run.EscapeMenu(w));
    EXPECT_TRUE(run.desk().MessageBoxes().empty());
    EXPECT_EQ(on.Close(), 0);
    // Taken after Close, so that output written while the program ends counts too.
    EXPECT_EQ(run.desk().TakeStderr(), "");
  }
}

TEST_F(ContextMenu, FailuresAreReportedAndTheMenuStillServes) {
  struct Case {
    const char* failpoint;
    // How many calls pass before the one that fails; this picks one call among several of the same
    // kind.
    int skip;
    std::string over;
    std::vector<std::string> reports;  // in order
    bool shown;                        // the menu opens
    std::vector<MenuEntry> items;
    Cascade view;  // the View cascade as tailored
  };
  // What an undisturbed View cascade reads as; the rows that break its setup expect something
  // else.
  const Cascade kCascade{true, IDM_VIEW_ICON};
  // For f1 the deletions come in the order Create New Window, Arrange, Other Window, so skips of
  // 0, 1 and 2 each leave a different item standing. For MM_QUERYITEM, 0 hits the View cascade and
  // 2 the Other Window one. A cascade is set up by query, then style bit, then default item, and a
  // failure ends it there: a failed WinSetWindowBits leaves {false, 0}, a failed
  // MM_SETDEFAULTITEMID {true, 0}.
  const Case cases[] = {
      {"WinLoadMenu", 0, "f1", {"CtxtmenuCreate WinLoadMenu RC(1015)"}, false, {}, {}},
      {"WinPopupMenu", 0, "f1", {"CtxtmenuCreate WinPopupMenu failed! RC(1015)"}, false, {}, {}},
      {"MM_DELETEITEM",
       0,
       "f1",
       {"TailorMenu MM_DELETEITEM failed for IDM_CREATE_NEWWIN RC(1015)"},
       true,
       {kView, kSort, kNewWin},
       kCascade},
      {"MM_DELETEITEM",
       1,
       "f1",
       {"TailorMenu MM_DELETEITEM failed for IDM_ARRANGE RC(1015)"},
       true,
       {kView, kSort, kArrange},
       kCascade},
      {"MM_DELETEITEM",
       2,
       "f1",
       {"TailorMenu MM_DELETEITEM failed for IDM_OTHERWIN_SUB RC(1015)"},
       true,
       {kView, kSort, kOtherWin},
       kCascade},
      {"MM_QUERYITEM",
       0,
       "f1",
       {"Set...Cascade MM_QUERYITEM failed! RC(1015)"},
       true,
       {kView, kSort},
       {false, 0}},
      {"WinSetWindowBits",
       0,
       "f1",
       {"Set...Cascade WinSetWindowBits RC(1015)"},
       true,
       {kView, kSort},
       {false, 0}},
      {"MM_SETDEFAULTITEMID",
       0,
       "f1",
       {"MM_SETDEFAULTITEMID failed! RC(1015)"},
       true,
       {kView, kSort},
       {true, 0}},
      // The view cannot be read: Arrange stays.
      {"CM_QUERYCNRINFO", 0, "f1", {}, true, {kView, kSort, kArrange}, kCascade},
      {"MM_QUERYITEM",
       2,
       "f1",
       {"AddOtherWindows MM_QUERYITEM RC(1015)"},
       true,
       {kView, kSort},
       kCascade},
      {"WinBeginEnumWindows",
       0,
       "f1",
       {"AddOtherWindows WinBeginEnumWindows RC(1015)"},
       true,
       {kView, kSort},
       kCascade},
      {"CM_SETRECORDEMPHASIS",
       0,
       "f1",
       {"CM_SETRECORDEMPHASIS failed! RC(1015)"},
       true,
       {kView, kSort},
       kCascade},
      {"CM_SETRECORDEMPHASIS",
       0,
       "",
       {"CM_SETRECORDEMPHASIS failed! RC(1015)"},
       true,
       {kView, kSort},
       kCascade},
      {"CM_QUERYRECORD",
       0,
       "d1",
       {"TurnOffSelFlags CM_QUERYRECORD RC(1015)"},
       true,
       {kView, kSort, kNewWin},
       kCascade},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failpoint) + " after " + std::to_string(c.skip));
    RunOnTree on(MakeTree);
    ProgramRun& run = on.run;
    const DirWindow& w = on.w;
    ASSERT_NE(w.hwndFrame, NULLHANDLE);
    // The program must be at rest and the cell known before the failpoint is armed, so that the
    // calls counted are those of the click and not of earlier work.
    ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
    int col = 0, row = 0;
    if (c.over.empty()) {
      run.EmptyCell(w, &col, &row);
    } else {
      ASSERT_TRUE(run.RecordCell(w, c.over, &col, &row));
    }
    Arm(c.failpoint, PMERR_FAILPOINT, 1, c.skip);
    run.desk().Click(col, row, 2);
    // Boxes are answered in the order they come up. One that is not expected stays open and is
    // caught by the MessageBoxes check below.
    for (const std::string& report : c.reports) EXPECT_EQ(run.AnswerBox(), report);
    ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));  // the request has been handled
    // Proves that the failing call was really made: a skip of 2 needs at least three calls. This
    // matters most for CM_QUERYCNRINFO, which raises no box to show that it failed.
    EXPECT_GE(plat::testing::failpoints::Reached(c.failpoint), c.skip + 1);
    // Disarmed before the menu is examined, because CascadeOf sends MM_QUERYITEM itself and must
    // not meet the armed failure.
    plat::testing::failpoints::DisarmAll();
    EXPECT_TRUE(run.desk().MessageBoxes().empty()) << run.BoxText();
    HWND hwndMenu = run.OpenMenu(w);
    if (!c.shown) {
      // Nothing is left behind of a menu that did not open.
      EXPECT_EQ(hwndMenu, NULLHANDLE);
      // The handle alone would not show a menu window that was created and then left under the
      // client, so the client is searched by id too.
      EXPECT_EQ(WinWindowFromID(w.hwndClient, FID_MENU), NULLHANDLE);
    } else {
      ASSERT_NE(hwndMenu, NULLHANDLE);
      std::vector<MenuEntry> items = run.OpenMenuEntries(w);
      EXPECT_EQ(items, c.items);
      const Cascade view = CascadeOf(hwndMenu, IDM_VIEW_SUB);
      EXPECT_EQ(view.conditional, c.view.conditional);
      EXPECT_EQ(view.idDefault, c.view.idDefault);
      EXPECT_TRUE(run.EscapeMenu(w));
    }
    EXPECT_EQ(on.Close(), 0);
  }
}

TEST_F(ContextMenu, OpensAtThePointerOrElseAtTheCentre) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  // The top left cell of the menu, as a column and row pair to compare with a record's cell.
  const auto corner = [&](HWND hwndMenu) {
    const plat::CellRect r = plat::testing::WindowCells(hwndMenu);
    return std::make_pair(r.col, r.row);
  };
  const auto close = [&] { EXPECT_TRUE(run.EscapeMenu(w)); };

  // By mouse: the menu's corner at the cell clicked.
  int col = 0, row = 0;
  ASSERT_TRUE(run.RecordCell(w, "d2", &col, &row));
  HWND hwndMenu = run.MenuByMouse(w, "d2");
  ASSERT_NE(hwndMenu, NULLHANDLE);
  EXPECT_EQ(corner(hwndMenu), std::make_pair(col, row));
  close();

  // By keyboard: on the cursored record's row, beside "f1" and its emphasis bracket.
  ASSERT_TRUE(run.RecordCell(w, "f1", &col, &row));
  run.ClickRecord(w, "f1");
  hwndMenu = run.MenuByKeyboard(w);
  ASSERT_NE(hwndMenu, NULLHANDLE);
  // The name starts at col, so "f1" fills col and col + 1 and the closing bracket col + 2. The
  // first free cell is col + 3.
  EXPECT_EQ(corner(hwndMenu), std::make_pair(col + 3, row));
  EXPECT_TRUE(run.desk().ScreenContains("[f1]"));
  close();

  // The pointer cannot be read, or its position not converted: the centre of the client.
  const plat::CellRect client = plat::testing::WindowCells(w.hwndClient);
  // In whole cells, rounded down: a client 77 columns wide that starts at column 2 has its centre
  // at 2 + 38 = 40.
  const auto centre = std::make_pair(client.col + client.cols / 2, client.row + client.rows / 2);
  // Both rounds share one program run, so each must disarm its failpoint and close its menu before
  // the next begins.
  for (const char* failpoint : {"WinQueryPointerPos", "WinMapWindowPoints"}) {
    SCOPED_TRACE(failpoint);
    ASSERT_TRUE(run.RecordCell(w, "d1", &col, &row));
    Arm(failpoint, PMERR_FAILPOINT, 1);
    run.desk().Click(col, row, 2);
    // The report names the call that failed, so the expected text is built from the failpoint's
    // name.
    EXPECT_EQ(run.AnswerBox(), std::string("CtxtmenuCreate ") + failpoint + " failed! RC(1015)");
    plat::testing::failpoints::DisarmAll();
    // The menu comes up only after the box has been answered, so it is waited for here.
    hwndMenu = run.WaitMenuOpenFor(w);
    ASSERT_NE(hwndMenu, NULLHANDLE);
    const auto at = corner(hwndMenu);
    // Half of an odd width falls inside a cell, so a difference of one cell either way is
    // accepted.
    EXPECT_LE(std::abs(at.first - centre.first), 1);
    EXPECT_LE(std::abs(at.second - centre.second), 1);
    close();
  }
  EXPECT_EQ(on.Close(), 0);
}
