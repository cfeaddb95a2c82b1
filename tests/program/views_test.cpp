// The container views chosen by command and from the context menu, with their container titles,
// the View and Sort cascades, and the container covering the client area.
#include <gtest/gtest.h>

#include <thread>

#include "program_fixture.h"
#include "support/desk_ui.h"
#include "support/printers.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using test_support::ViewFlags;

namespace {

CNRINFO QueryCnrInfo(HWND hwndCnr) {
  CNRINFO cnri{};
  OnPeer([&] { WinSendMsg(hwndCnr, CM_QUERYCNRINFO, MPFROMP(&cnri), MPFROMLONG(sizeof cnri)); });
  return cnri;
}

}  // namespace

TEST(Views, EachViewCommandSetsItsAttributesAndTitle) {
  struct Case {
    USHORT idCommand;
    ULONG flWindowAttr;
    const char* prefix;
  };
  const Case cases[] = {
      {IDM_VIEW_ICON, 0x80604, "Icon view - "},
      {IDM_VIEW_NAME, 0x80612, "Name/flowed view - "},
      {IDM_VIEW_DETAIL, 0x88608, "Detail view - "},
      {IDM_VIEW_TEXT, 0x80611, "Text/flowed view - "},
      {IDM_VIEW_TREE, 0x480644, "Tree/icon view - "},
  };
  TempTree t;
  // A directory of 260 characters: every title still fits the container title buffer.
  std::string rel = "v";
  while (ProgramPath(t.Path(rel)).size() < CCHMAXPATH) rel += "v";
  t.File(rel + "/f");
  const std::string dir = ProgramPath(t.Path(rel));
  ASSERT_EQ(dir.size(), (size_t)CCHMAXPATH);
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    OnPeer([&] {
      WinSendMsg(w.hwndClient, WM_COMMAND, MPFROMSHORT(c.idCommand), MPFROM2SHORT(CMDSRC_MENU, 0));
    });
    CNRINFO cnri = QueryCnrInfo(w.hwndCnr);
    EXPECT_EQ(ViewFlags(cnri.flWindowAttr), ViewFlags(c.flWindowAttr));
    ASSERT_NE(cnri.pszCnrTitle, nullptr);
    EXPECT_EQ(std::string(cnri.pszCnrTitle), c.prefix + dir);
  }

  // Command 1300 (the Other Window item itself) and unknown commands change nothing.
  for (USHORT id : {USHORT(1300), USHORT(1600), USHORT(IDM_OTHERWIN_LAST)}) {
    OnPeer([&] {
      WinSendMsg(w.hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
    });
  }
  EXPECT_EQ(ViewFlags(QueryCnrInfo(w.hwndCnr).flWindowAttr), ViewFlags(0x480644));
  EXPECT_EQ(run.Windows().size(), 1u);
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

TEST(Views, ContainerCoversTheClientArea) {
  RunOnTree on([](const TempTree& t) { t.File("f"); });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  RECTL rclClient{};
  SWP swpCnr{};
  ASSERT_TRUE(WinQueryWindowRect(w.hwndClient, &rclClient));
  ASSERT_TRUE(WinQueryWindowPos(w.hwndCnr, &swpCnr));
  EXPECT_GT(rclClient.xRight, 0);
  EXPECT_EQ(swpCnr.x, 0);
  EXPECT_EQ(swpCnr.y, 0);
  EXPECT_EQ(swpCnr.cx, rclClient.xRight - rclClient.xLeft);
  EXPECT_EQ(swpCnr.cy, rclClient.yTop - rclClient.yBottom);
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

using ViewsMenu = FailpointTest;

namespace {

// A directory of one subdirectory and two files.
void MakeTree(TempTree& t) {
  t.Dir("d1");
  t.File("f1");
  t.File("f2");
}

// The container's title line as the user reads it.
bool ShowsTitle(ProgramRun& run, const DirWindow& w, const std::string& title) {
  run.desk().WaitIdle(kWaitMs);
  const plat::CellRect r = plat::testing::WindowCells(w.hwndCnr);
  return run.desk().Row(r.row).find(Shown(title)) != std::string::npos;
}

}  // namespace

TEST_F(ViewsMenu, EachViewChosenFromTheMenu) {
  struct Case {
    char32_t letter;  // the item's mnemonic in the View submenu
    ULONG flWindowAttr;
    const char* prefix;
    int arranged;  // CM_ARRANGE requests
  };
  const Case cases[] = {
      {U'd', 0x88608, "Detail view - ", 0},      {U'i', 0x80604, "Icon view - ", 1},
      {U'n', 0x80612, "Name/flowed view - ", 0}, {U'e', 0x80611, "Text/flowed view - ", 0},
      {U't', 0x480644, "Tree/icon view - ", 0},
  };
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_TRUE(ShowsTitle(run, w, "Tree/icon view - " + on.dir));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    CountCalls("CM_ARRANGE");
    ASSERT_NE(run.MenuByMouse(w, "f1"), NULLHANDLE);
    // Down to View, Right into its submenu, then the item's letter.
    run.desk().Key(VK_DOWN);
    run.desk().Key(VK_RIGHT);
    run.desk().Char(c.letter);
    ASSERT_TRUE(run.WaitMenuEnded(w));
    CNRINFO cnri = QueryCnrInfo(w.hwndCnr);
    EXPECT_EQ(ViewFlags(cnri.flWindowAttr), ViewFlags(c.flWindowAttr));
    EXPECT_TRUE(ShowsTitle(run, w, c.prefix + on.dir)) << run.desk().ScreenText();
    EXPECT_EQ(plat::testing::failpoints::Reached("CM_ARRANGE"), c.arranged);
    plat::testing::failpoints::DisarmAll();
  }
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(ViewsMenu, TheCascadesChooseTheirDefaults) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  const auto viewIs = [&](ULONG flWindowAttr) {
    run.desk().WaitIdle(kWaitMs);
    return QueryCnrInfo(w.hwndCnr).flWindowAttr == flWindowAttr;
  };
  const ULONG kIcon = 0x80604;
  const ULONG kDetail = 0x88608;

  // The View item's mnemonic chooses its default, Icon, without opening the submenu.
  ASSERT_NE(run.MenuByMouse(w, "f1"), NULLHANDLE);
  run.desk().Char(U'v');
  ASSERT_TRUE(run.WaitMenuEnded(w));
  EXPECT_TRUE(viewIs(kIcon));
  EXPECT_TRUE(ShowsTitle(run, w, "Icon view - " + on.dir));

  // A click on the View item's text does the same, whatever the view was.
  run.Command(w, IDM_VIEW_DETAIL);
  ASSERT_NE(run.MenuByMouse(w, "f1"), NULLHANDLE);
  int col = 0, row = 0;
  ASSERT_TRUE(desk_ui::FindInRect(run.desk().Screen(), U"View",
                                  plat::testing::WindowCells(run.OpenMenu(w)), &col, &row));
  run.desk().Click(col, row);
  ASSERT_TRUE(run.WaitMenuEnded(w));
  EXPECT_TRUE(viewIs(kIcon));

  // Sort's mnemonic ends the menu with its default, by Directory Order; no submenu opens.
  ASSERT_NE(run.MenuByMouse(w, "f1"), NULLHANDLE);
  run.desk().Char(U's');
  EXPECT_TRUE(run.WaitMenuEnded(w));

  // The cascade's own command while the menu is open runs its default; the menu stays open.
  run.Command(w, IDM_VIEW_DETAIL);
  ASSERT_NE(run.MenuByMouse(w, "f1"), NULLHANDLE);
  run.Command(w, IDM_VIEW_SUB);
  EXPECT_TRUE(viewIs(kIcon));
  EXPECT_NE(run.OpenMenu(w), NULLHANDLE);
  run.Command(w, IDM_SORT_SUB);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());

  EXPECT_TRUE(run.EscapeMenu(w));

  // It cannot find the cascade or its default: reported (the message box ends the menu),
  // nothing changes.
  run.Command(w, IDM_VIEW_DETAIL);
  for (const char* failpoint : {"MM_QUERYITEM", "MM_QUERYDEFAULTITEMID"}) {
    SCOPED_TRACE(failpoint);
    ASSERT_NE(run.MenuByMouse(w, "f1"), NULLHANDLE);
    Arm(failpoint, PMERR_FAILPOINT, 1);
    std::thread th([&] { run.Command(w, IDM_VIEW_SUB); });
    EXPECT_EQ(run.AnswerBox(), std::string("GetDefaultId ") + failpoint + " RC(1015)");
    th.join();
    plat::testing::failpoints::DisarmAll();
    EXPECT_TRUE(run.WaitMenuEnded(w));
    EXPECT_TRUE(viewIs(kDetail));
  }

  // With no menu open the cascade commands do nothing and report nothing.
  run.Command(w, IDM_VIEW_SUB);
  run.Command(w, IDM_SORT_SUB);
  EXPECT_TRUE(viewIs(kDetail));
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(on.Close(), 0);
  EXPECT_EQ(run.desk().TakeStderr(),
            "\nGetDefaultId MM_QUERYITEM RC(1015)\nGetDefaultId MM_QUERYDEFAULTITEMID RC(1015)");
}
