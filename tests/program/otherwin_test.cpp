// The Other Window list: the program's other directory windows by their directories, choosing
// one brings it forward, and an entry whose window has gone leads nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "program_fixture.h"
#include "support/desk_ui.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;

using OtherWindow = FailpointTest;

namespace {

void MakeTree(TempTree& t) {
  t.Dir("d1");
  t.Dir("d2");
  t.File("f");
}

// The open menu's Other Window submenu, or nothing when the menu has no such item.
std::vector<MenuEntry> OtherWindowItems(ProgramRun& run, const DirWindow& w) {
  for (const MenuEntry& e : run.OpenMenuEntries(w)) {
    if (e.id == IDM_OTHERWIN_SUB) return e.items;
  }
  return {};
}

// The first window on MakeTree's tree and two more opened on its d1 and d2; the first window in
// front.
struct ThreeWindows : RunOnTree {
  ThreeWindows() : RunOnTree(MakeTree), w1(run.OpenChild(w, "d1")), w2(run.OpenChild(w, "d2")) {
    run.Activate(w);
  }
  DirWindow w1;
  DirWindow w2;
};

HWND ActiveFrame() { return WinQueryActiveWindow(HWND_DESKTOP); }

// Where a text is shown in the open menu's Other Window submenu.
bool FindInSubmenu(ProgramRun& run, const DirWindow& w, const std::string& text, int* col,
                   int* row) {
  HWND hwndSub = OnPeer([&] {
    MENUITEM mi{};
    WinSendMsg(run.OpenMenu(w), MM_QUERYITEM, MPFROM2SHORT(IDM_OTHERWIN_SUB, TRUE), MPFROMP(&mi));
    return mi.hwndSubMenu;
  });
  run.desk().WaitIdle(kWaitMs);
  const std::string shown = Shown(text);
  return desk_ui::FindInRect(run.desk().Screen(), std::u32string(shown.begin(), shown.end()),
                             plat::testing::WindowCells(hwndSub), col, row);
}

void ClickInSubmenu(ProgramRun& run, const DirWindow& w, const std::string& text) {
  int col = 0, row = 0;
  ASSERT_TRUE(FindInSubmenu(run, w, text, &col, &row)) << run.desk().ScreenText();
  run.desk().Click(col, row);
}

}  // namespace

TEST_F(OtherWindow, ListsTheOtherWindowsAndBringsOneForward) {
  ThreeWindows on;
  ProgramRun& run = on.run;
  const DirWindow& r = on.w;
  const DirWindow& w1 = on.w1;
  const DirWindow& w2 = on.w2;
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);

  // The desktop lists its top-level windows from the top: this one, then w2, then w1.
  ASSERT_NE(run.MenuByMouse(r, "f"), NULLHANDLE);
  EXPECT_EQ(IdsOf(run.OpenMenuEntries(r)),
            (std::vector<USHORT>{IDM_VIEW_SUB, IDM_SORT_SUB, IDM_OTHERWIN_SUB}));
  EXPECT_EQ(OtherWindowItems(run, r), (std::vector<MenuEntry>{
                                          {w2.dir, IDM_OTHERWIN_FIRST, MIS_TEXT, 0, {}},
                                          {w1.dir, IDM_OTHERWIN_FIRST + 1, MIS_TEXT, 0, {}},
                                      }));
  INSTANCE inst = InstanceOf(r);
  EXPECT_EQ(inst.hwndFrame[0], w2.hwndFrame);
  EXPECT_EQ(inst.hwndFrame[1], w1.hwndFrame);
  EXPECT_EQ(inst.hwndFrame[2], NULLHANDLE);

  // By keyboard: the submenu opens on its first entry; Enter brings w2 forward.
  run.desk().Char(U'o');
  run.desk().Key(VK_ENTER);
  ASSERT_TRUE(run.WaitMenuEnded(r));
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(ActiveFrame(), w2.hwndFrame);

  // By mouse, from w2's own menu: w1's entry brings w1 forward; w2 itself is never listed.
  ASSERT_NE(run.MenuByMouse(w2, ".."), NULLHANDLE);
  const std::vector<MenuEntry> items = OtherWindowItems(run, w2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ((std::set<std::string>{items[0].text, items[1].text}),
            (std::set<std::string>{r.dir, w1.dir}));
  run.desk().Char(U'o');
  ClickInSubmenu(run, w2, w1.dir);
  ASSERT_TRUE(run.WaitMenuEnded(w2));
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(ActiveFrame(), w1.hwndFrame);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(on.Close(), 0);
}

// The help window (F1) is the desktop's: its client is of no class of the program's, so the
// program neither lists it nor counts it, and ends with its last own window while it is open.
TEST_F(OtherWindow, TheHelpWindowIsNoneOfTheProgramsWindows) {
  ThreeWindows on;
  ProgramRun& run = on.run;
  const DirWindow& r = on.w;
  ASSERT_NE(on.w2.hwndFrame, NULLHANDLE);
  ASSERT_NE(run.MenuByMouse(r, "f"), NULLHANDLE);
  const std::vector<MenuEntry> before = OtherWindowItems(run, r);
  ASSERT_TRUE(run.EscapeMenu(r));

  run.desk().Key(VK_F1);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  const std::vector<std::string> titles = run.desk().Titles();
  ASSERT_NE(std::find(titles.begin(), titles.end(), "Help: keys and mouse"), titles.end());
  EXPECT_EQ(run.Windows().size(), 3u);
  run.Activate(r);
  ASSERT_NE(run.MenuByMouse(r, "f"), NULLHANDLE);
  EXPECT_EQ(OtherWindowItems(run, r), before);
  ASSERT_TRUE(run.EscapeMenu(r));
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(OtherWindow, AnEntryWhoseWindowClosedLeadsNowhere) {
  ThreeWindows on;
  ProgramRun& run = on.run;
  const DirWindow& r = on.w;
  const DirWindow& w1 = on.w1;
  const DirWindow& w2 = on.w2;
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  ASSERT_NE(run.MenuByMouse(r, "f"), NULLHANDLE);
  run.desk().Char(U'o');
  // w1 closes while the menu that lists it is open.
  run.PostClose(w1);
  ASSERT_TRUE(run.desk().WaitFor([&] { return run.IsWindowGone(w1.hwndFrame); }, kWaitMs));
  ASSERT_NE(run.OpenMenu(r), NULLHANDLE);
  ClickInSubmenu(run, r, w1.dir);
  ASSERT_TRUE(run.WaitMenuEnded(r));
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(ActiveFrame(), r.hwndFrame);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), r.hwndCnr);
  // The same command again, and those of entries never written: nothing moves.
  for (USHORT id : {USHORT(IDM_OTHERWIN_FIRST + 1), USHORT(IDM_OTHERWIN_FIRST + 2),
                    USHORT(IDM_OTHERWIN_LAST)}) {
    run.Command(r, id);
    EXPECT_EQ(ActiveFrame(), r.hwndFrame) << id;
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), r.hwndCnr) << id;
  }
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(run.Windows().size(), 2u);
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(OtherWindow, ATildeInADirectoryIsShownAsWritten) {
  RunOnTree on([](TempTree& t) { t.Dir("a~b"); });
  ProgramRun& run = on.run;
  const DirWindow& r = on.w;
  ASSERT_NE(r.hwndFrame, NULLHANDLE);
  DirWindow w = run.OpenChild(r, "a~b");
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  run.Activate(r);
  ASSERT_NE(run.MenuByMouse(r, ".."), NULLHANDLE);
  // The menu takes "~" for the mark of a mnemonic and "~~" for a tilde.
  const std::vector<MenuEntry> items = OtherWindowItems(run, r);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, on.dir + "\\a~~b");
  run.desk().Char(U'o');
  int col = 0, row = 0;
  EXPECT_TRUE(FindInSubmenu(run, r, w.dir, &col, &row)) << run.desk().ScreenText();
  run.desk().Key(VK_ESC);  // the submenu closes, then the menu ends
  EXPECT_TRUE(run.EscapeMenu(r));
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(OtherWindow, AWindowThatCannotBeListedLeavesItsIdToTheNext) {
  ThreeWindows on;
  ProgramRun& run = on.run;
  const DirWindow& r = on.w;
  const DirWindow& w1 = on.w1;
  const DirWindow& w2 = on.w2;
  ASSERT_NE(w2.hwndFrame, NULLHANDLE);
  int col = 0, row = 0;
  ASSERT_TRUE(run.RecordCell(r, "f", &col, &row));
  Arm("MM_INSERTITEM", PMERR_FAILPOINT, 1);
  run.desk().Click(col, row, 2);
  EXPECT_EQ(run.AnswerBox(), "AddOtherWinItem MM_INSERTITEM MenuRC(-1) RC(1015)");
  ASSERT_NE(run.WaitMenuOpenFor(r), NULLHANDLE);
  plat::testing::failpoints::DisarmAll();
  EXPECT_EQ(OtherWindowItems(run, r), (std::vector<MenuEntry>{
                                          {w1.dir, IDM_OTHERWIN_FIRST, MIS_TEXT, 0, {}},
                                      }));
  EXPECT_EQ(InstanceOf(r).hwndFrame[0], w1.hwndFrame);
  EXPECT_TRUE(run.EscapeMenu(r));

  // With the only other window not listed, the Other Window item goes altogether.
  run.PostClose(w2);
  ASSERT_TRUE(run.desk().WaitFor([&] { return run.IsWindowGone(w2.hwndFrame); }, kWaitMs));
  run.Activate(r);
  ASSERT_TRUE(run.RecordCell(r, "f", &col, &row));
  Arm("MM_INSERTITEM", PMERR_FAILPOINT, 1);
  run.desk().Click(col, row, 2);
  EXPECT_EQ(run.AnswerBox(), "AddOtherWinItem MM_INSERTITEM MenuRC(-1) RC(1015)");
  ASSERT_NE(run.WaitMenuOpenFor(r), NULLHANDLE);
  plat::testing::failpoints::DisarmAll();
  EXPECT_EQ(IdsOf(run.OpenMenuEntries(r)), (std::vector<USHORT>{IDM_VIEW_SUB, IDM_SORT_SUB}));
  EXPECT_TRUE(run.EscapeMenu(r));
  EXPECT_EQ(on.Close(), 0);
}

TEST_F(OtherWindow, NinetyNineAtMost) {
  RunOnTree on(MakeTree);
  ProgramRun& run = on.run;
  const DirWindow& r = on.w;
  ASSERT_NE(r.hwndFrame, NULLHANDLE);
  const size_t kOthers = OTHER_WINDOWS_MAX + 2;
  for (size_t i = 0; i < kOthers; i++) run.Enter(r, ChildNamed(r.hwndCnr, nullptr, "d1"));
  ASSERT_TRUE(run.WaitWindowCount(kOthers + 1));
  run.Activate(r);
  ASSERT_NE(run.MenuByMouse(r, "f"), NULLHANDLE);
  const std::vector<MenuEntry> items = OtherWindowItems(run, r);
  ASSERT_EQ(items.size(), size_t{OTHER_WINDOWS_MAX});
  EXPECT_EQ(items.front().id, IDM_OTHERWIN_FIRST);
  EXPECT_EQ(items.back().id, IDM_OTHERWIN_LAST);
  // Every entry of hwndFrame names another window, once; nothing beyond it was written.
  const INSTANCE inst = InstanceOf(r);
  std::set<HWND> frames(inst.hwndFrame, inst.hwndFrame + OTHER_WINDOWS_MAX);
  EXPECT_EQ(frames.size(), size_t{OTHER_WINDOWS_MAX});
  EXPECT_EQ(frames.count(r.hwndFrame), 0u);
  EXPECT_EQ(frames.count(NULLHANDLE), 0u);
  EXPECT_EQ(std::string(inst.szCnrTitle), "Tree/icon view - " + on.dir);
  EXPECT_TRUE(run.EscapeMenu(r));
  // The last id uses the last entry.
  run.Command(r, IDM_OTHERWIN_LAST);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(ActiveFrame(), inst.hwndFrame[OTHER_WINDOWS_MAX - 1]);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  EXPECT_EQ(on.Close(), 0);
}
