// Keyboard and mouse of the container: selection with extended selection, the cursor, the tree
// keys, and the notifications CN_ENTER and CN_CONTEXTMENU with their records.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "container_harness.h"
#include "controls/container/container.h"

namespace cnr_test {
namespace {

class ContainerInput : public GlyphCnrDesk {
 protected:
  void SetUp() override {
    GlyphCnrDesk::SetUp();
    Ui([&] {
      for (const char* n : {"r0", "r1", "r2", "r3", "r4"}) recs.push_back(Add(n));
      SetView(CV_TEXT);
    });
  }
  // The names of the records with `attr`, in item order.
  std::string With(ULONG attr) { return NamesWith(attr); }
  void Key(USHORT vk, USHORT kc = 0) {
    desk.Key(vk, kc);
    ASSERT_TRUE(desk.WaitIdle());
  }
  void Click(int col, int row, int button = 1, USHORT kc = 0) {
    desk.Click(col, row, button, kc);
    ASSERT_TRUE(desk.WaitIdle());
  }
  PRECORDCORE R(int i) { return reinterpret_cast<PRECORDCORE>(recs[static_cast<size_t>(i)]); }
  // On the UI thread: appends records r<from> .. r<to - 1>.
  void AddNumbered(int from, int to) {
    for (int i = from; i < to; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "r%d", i);
      Add(n);
    }
  }
  // Inserts records n0, n1, ... into cnr one at a time from a thread of their own, as a
  // population thread fills a new window.
  void FillFromAnotherThread(int n) {
    std::thread filler([&] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      for (int i = 0; i < n; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "n%d", i % 100);
        if (Item* it = Alloc(cnr, name)) Insert(cnr, it, nullptr);
      }
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    filler.join();
    ASSERT_TRUE(desk.WaitIdle());
  }
  std::vector<Item*> recs;
};

TEST_F(ContainerInput, ExtendedSelectionByMouseAndKeyboard) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* selected;
    const char* cursored;
  };
  const Step steps[] = {
      {"a click selects one record", [&] { Click(1, 1); }, "r1", "r1"},
      {"another click selects that one alone", [&] { Click(1, 3); }, "r3", "r3"},
      {"Ctrl+click adds", [&] { Click(1, 0, 1, KC_CTRL); }, "r0r3", "r0"},
      {"Ctrl+click again removes", [&] { Click(1, 3, 1, KC_CTRL); }, "r0", "r3"},
      {"Shift+click extends from the anchor", [&] { Click(1, 2, 1, KC_SHIFT); }, "r2r3", "r2"},
      {"Down moves and selects", [&] { Key(VK_DOWN); }, "r3", "r3"},
      {"Shift+Down extends", [&] { Key(VK_DOWN, KC_SHIFT); }, "r3r4", "r4"},
      {"Ctrl+Space toggles the cursored record", [&] { Key(VK_SPACE, KC_CTRL); }, "r3", "r4"},
      {"Ctrl+Up moves without selecting", [&] { Key(VK_UP, KC_CTRL); }, "r3", "r3"},
      {"Home goes to the first", [&] { Key(VK_HOME); }, "r0", "r0"},
      {"End goes to the last", [&] { Key(VK_END); }, "r4", "r4"},
      {"Down at the end stays", [&] { Key(VK_DOWN); }, "r4", "r4"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(With(CRA_SELECTED), s.selected) << s.what;
    EXPECT_EQ(With(CRA_CURSORED), s.cursored) << s.what;
  }
  HWND focus = NULLHANDLE;
  Ui([&] { focus = WinQueryFocus(HWND_DESKTOP); });
  EXPECT_EQ(focus, cnr) << "a click gives the container the focus";
}

// Icon view: 40 cells make two places a row, so r0 r1 / r2 r3 / ... / r8 r9. A key goes to the
// least sideways record ahead, then the nearest, then the earlier in item order; places that
// records leave stay empty, and sorting changes the item order but not the places.
SHORT EXPENTRY ByNameBackwards(PRECORDCORE a, PRECORDCORE b, PVOID) {
  return static_cast<SHORT>(-std::strcmp(a->pszIcon, b->pszIcon));
}

TEST_F(ContainerInput, IconKeysGoToTheNearestRecordOnTheGrid) {
  Ui([&] {
    for (const char* n : {"r5", "r6", "r7", "r8", "r9"}) recs.push_back(Add(n));
    SetView(CV_ICON);
    WinSetFocus(HWND_DESKTOP, cnr);
  });
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* cursored;
  };
  const Step steps[] = {
      {"Right", [&] { Key(VK_RIGHT); }, "r1"},
      {"Right in the rightmost column stays", [&] { Key(VK_RIGHT); }, "r1"},
      {"Down", [&] { Key(VK_DOWN); }, "r3"},
      {"Left", [&] { Key(VK_LEFT); }, "r2"},
      {"Up", [&] { Key(VK_UP); }, "r0"},
      {"Left in the leftmost column stays", [&] { Key(VK_LEFT); }, "r0"},
      {"Page Down goes down as far as a page", [&] { Key(VK_PAGEDOWN); }, "r8"},
      {"Up", [&] { Key(VK_UP); }, "r6"},
      {"Right into a left place: the earlier of two as near",
       [&] {
         Ui([&] {
           PRECORDCORE gone[] = {R(7)};
           WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(gone), MPFROM2SHORT(1, CMA_INVALIDATE));
           WinSendMsg(cnr, CM_FREERECORD, MPFROMP(gone), MPFROMLONG(1));
         });
         Key(VK_RIGHT);
       },
       "r5"},
      {"Left", [&] { Key(VK_LEFT); }, "r4"},
      {"Down", [&] { Key(VK_DOWN); }, "r6"},
      {"after a sort backwards the earlier of the two is the other",
       [&] {
         Ui([&] {
           WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(ByNameBackwards)),
                      MPVOID);
         });
         Key(VK_RIGHT);
       },
       "r9"},
      {"Down in the last grid row stays", [&] { Key(VK_DOWN); }, "r9"},
      {"Up: straight ahead two rows on beats one row on but aside", [&] { Key(VK_UP); }, "r5"},
  };
  for (const Step& st : steps) {
    st.act();
    EXPECT_EQ(With(CRA_CURSORED), st.cursored) << st.what;
  }
}

// Flowed text view, eleven rows a column (the twelfth row holds the scroll bar): r0..r119 make
// nine columns of 5 cells (the names and a gap of two) and two of 6, 57 cells for a window of 40.
// End shows the last record with as many columns before it as fit: from r44's column on (37
// cells), not r33's (42).
TEST_F(ContainerInput, EndInAFlowedViewShowsAsManyColumnsAsFitBeforeTheLast) {
  Ui([&] {
    AddNumbered(5, 120);
    SetView(CV_TEXT | CV_FLOW);
    WinSetFocus(HWND_DESKTOP, cnr);
  });
  Key(VK_END);
  EXPECT_EQ(With(CRA_CURSORED), "r119");
  EXPECT_EQ(Row(0).substr(0, 4), "r44 ") << desk.ScreenText();
  EXPECT_EQ(Row(9).substr(Row(9).find("r119"), 4), "r119");
  Key(VK_LEFT);
  EXPECT_EQ(With(CRA_CURSORED), "r108");
  EXPECT_EQ(Row(0).substr(0, 4), "r44 ") << "a column already shown: nothing scrolls";
  Key(VK_HOME);
  EXPECT_EQ(Row(0).substr(0, 3), "r0 ");
}

// With single selection a record selected takes the selection from the one before, however it
// is selected; a removed selected record leaves nothing selected behind.
TEST_F(ContainerInput, SingleSelectionKeepsOneRecordSelected) {
  Ui([&] {
    cnr = MakeContainer(WS_VISIBLE | CCS_MINIRECORDCORE | CCS_SINGLESEL);
    SetView(CV_TEXT);
    recs.clear();
    for (const char* n : {"s0", "s1", "s2", "s3"}) recs.push_back(Add(n, nullptr, cnr));
    WinSetFocus(HWND_DESKTOP, cnr);
  });
  auto select = [&](int i) {
    Ui([&] {
      WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(R(i)), MPFROM2SHORT(TRUE, CRA_SELECTED));
    });
  };
  select(1);
  select(3);
  EXPECT_EQ(With(CRA_SELECTED), "s3");
  Key(VK_UP);
  EXPECT_EQ(With(CRA_SELECTED), "s0") << "from the first record, where the cursor was";
  Key(VK_END);
  EXPECT_EQ(With(CRA_SELECTED), "s3");
  Ui([&] {
    PRECORDCORE gone[] = {R(3)};
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(gone), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
  });
  EXPECT_EQ(With(CRA_SELECTED), "");
  select(2);
  select(1);
  select(1);
  EXPECT_EQ(With(CRA_SELECTED), "s1");
  Ui([&] { WinDestroyWindow(cnr); });
}

// Space selects the cursored record and keeps the others; Ctrl+Space toggles it. So a plain
// arrow (which selects the record it goes to alone) and Space leave that record selected.
TEST_F(ContainerInput, SpaceSelectsAndCtrlSpaceToggles) {
  Ui([&] { WinSetFocus(HWND_DESKTOP, cnr); });
  struct Step {
    const char* what;
    USHORT vk, kc;
    const char* selected;
    const char* cursored;
  };
  const Step steps[] = {
      {"Down selects the record it goes to", VK_DOWN, 0, "r1", "r1"},
      {"Space after it keeps it selected", VK_SPACE, 0, "r1", "r1"},
      {"Space again still does", VK_SPACE, 0, "r1", "r1"},
      {"Ctrl+Down moves on without selecting", VK_DOWN, KC_CTRL, "r1", "r2"},
      {"Space adds the cursored record", VK_SPACE, 0, "r1r2", "r2"},
      {"Ctrl+Space takes it away", VK_SPACE, KC_CTRL, "r1", "r2"},
      {"Ctrl+Space gives it back", VK_SPACE, KC_CTRL, "r1r2", "r2"},
      {"Ctrl+Up, Ctrl+Space toggles r1 off", VK_UP, KC_CTRL, "r1r2", "r1"},
      {"... now", VK_SPACE, KC_CTRL, "r2", "r1"},
      {"Shift+Down extends from r1", VK_DOWN, KC_SHIFT, "r1r2", "r2"},
      {"Space keeps the extended selection", VK_SPACE, 0, "r1r2", "r2"},
  };
  for (const Step& s : steps) {
    Key(s.vk, s.kc);
    EXPECT_EQ(With(CRA_SELECTED), s.selected) << s.what;
    EXPECT_EQ(With(CRA_CURSORED), s.cursored) << s.what;
  }
}

TEST_F(ContainerInput, TheFirstKeyInANewContainerDoesItsWork) {
  struct Case {
    const char* what;
    USHORT vk;
    const char* cursored;
    const char* selected;
  };
  const Case cases[] = {
      {"Down goes to the second record", VK_DOWN, "n1", "n1"},
      {"End goes to the last", VK_END, "n19", "n19"},
      {"Page Down goes a page on", VK_PAGEDOWN, "n11", "n11"},
      {"Space selects the first", VK_SPACE, "n0", "n0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ui([&] {
      cnr = MakeContainer(WS_VISIBLE | CCS_MINIRECORDCORE | CCS_EXTENDSEL);
      SetView(CV_TEXT);
      WinSetFocus(HWND_DESKTOP, cnr);
    });
    FillFromAnotherThread(20);
    EXPECT_EQ(With(CRA_CURSORED), "n0") << "the cursor is there before any key";
    EXPECT_EQ(With(CRA_SELECTED), "") << "and selects nothing by itself";
    Key(c.vk);
    EXPECT_EQ(With(CRA_CURSORED), c.cursored);
    EXPECT_EQ(With(CRA_SELECTED), c.selected);
    Ui([&] { WinDestroyWindow(cnr); });
  }
}

TEST_F(ContainerInput, TheCursorOfARemovedRecordGoesToTheFirst) {
  Click(1, 2);
  Ui([&] {
    PRECORDCORE gone[] = {R(2)};
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(gone), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
  });
  EXPECT_EQ(With(CRA_CURSORED), "r0");
  Key(VK_DOWN);
  EXPECT_EQ(With(CRA_CURSORED), "r1");
  // The owner may still take the cursor away; a key then starts at the first record again.
  Ui([&] {
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(R(1)), MPFROM2SHORT(FALSE, CRA_CURSORED));
  });
  EXPECT_EQ(With(CRA_CURSORED), "");
  Key(VK_DOWN);
  EXPECT_EQ(With(CRA_CURSORED), "r0");
}

TEST_F(ContainerInput, EnterAndDoubleClickSendCnEnterWithTheRecord) {
  Click(1, 2);
  ClearNotes();
  Key(VK_ENTER);
  desk.DoubleClick(1, 4);
  ASSERT_TRUE(desk.WaitIdle());
  desk.DoubleClick(10, 9);  // below the records
  ASSERT_TRUE(desk.WaitIdle());
  std::vector<Note> enters;
  for (const Note& n : Notes()) {
    if (n.code == CN_ENTER) enters.push_back(n);
  }
  ASSERT_EQ(enters.size(), 3u);
  EXPECT_EQ(enters[0].rec, R(2));
  EXPECT_EQ(enters[0].fKey, ULONG{TRUE});
  EXPECT_EQ(enters[1].rec, R(4));
  EXPECT_EQ(enters[1].fKey, ULONG{FALSE});
  EXPECT_EQ(enters[2].rec, nullptr) << "off records";
}

TEST_F(ContainerInput, ContextMenuByMouseAndKeyboard) {
  Click(1, 1);
  ClearNotes();
  Click(1, 3, 2);   // button 2 over r3
  Click(10, 8, 2);  // over empty space
  Key(VK_F10, KC_SHIFT);
  Key(VK_MENU);
  std::vector<Note> menus;
  for (const Note& n : Notes()) {
    if (n.code == CN_CONTEXTMENU) menus.push_back(n);
  }
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0].rec, R(3));
  EXPECT_EQ(menus[1].rec, nullptr);
  EXPECT_EQ(menus[2].rec, R(1)) << "the keyboard asks for the cursored record";
  EXPECT_EQ(menus[3].rec, R(1));
  EXPECT_EQ(With(CRA_SELECTED), "r1") << "button 2 does not change the selection";
  // The pointer was moved onto the cursored record's row first, just past "r1" and the cell
  // where source emphasis puts its closing bracket: a menu opening there leaves the record seen.
  POINTL pt{};
  Ui([&] { WinQueryPointerPos(HWND_DESKTOP, &pt); });
  EXPECT_EQ(kScreenRows - 1 - pt.y / plat::kCellH, 1);
  EXPECT_EQ(pt.x / plat::kCellW, 3);
}

TEST_F(ContainerInput, TreeKeysExpandCollapseAndClimb) {
  Item* dir = nullptr;
  Item* kid = nullptr;
  Ui([&] {
    dir = recs[0];
    kid = Add("kid", dir);
    SetView(CV_TREE | CV_ICON | CA_TREELINE);
  });
  Click(4, 0);  // r0's text: cursor there
  ClearNotes();
  Key(VK_RIGHT);
  EXPECT_EQ(Row(1).substr(0, 9), "`--  ? ki");
  Key(VK_RIGHT);  // expanded: down to the first child
  EXPECT_EQ(With(CRA_CURSORED), "kid");
  Key(VK_LEFT);  // a child without children: up to its parent
  EXPECT_EQ(With(CRA_CURSORED), "r0");
  Key(VK_LEFT);  // expanded: collapses
  EXPECT_EQ(Row(1).substr(0, 6), "  ? r1");
  desk.Char(U'+');
  ASSERT_TRUE(desk.WaitIdle());
  Click(0, 0);  // the marker toggles
  EXPECT_EQ(Row(1).substr(0, 6), "  ? r1");
  std::vector<USHORT> codes;
  for (const Note& n : Notes()) {
    if (n.code == CN_EXPANDTREE || n.code == CN_COLLAPSETREE) codes.push_back(n.code);
  }
  EXPECT_EQ(codes,
            (std::vector<USHORT>{CN_EXPANDTREE, CN_COLLAPSETREE, CN_EXPANDTREE, CN_COLLAPSETREE}));
  (void)kid;
}

TEST_F(ContainerInput, KeysTheContainerDoesNotUseGoToItsParent) {
  Ui([&] { WinSetFocus(HWND_DESKTOP, cnr); });
  int before = OwnerChars();
  Key(VK_F9);  // no cursor yet: still not a key of the container's
  Key(VK_SPACE, KC_ALT);
  EXPECT_EQ(OwnerChars(), before + 2) << "frame keys pass through";
  Click(1, 0);
  before = OwnerChars();
  Key(VK_DOWN);
  Key(VK_SPACE);
  EXPECT_EQ(OwnerChars(), before) << "used keys stay in the container";
  Key(VK_F5);
  desk.Char(U'x', KC_CTRL);  // a plain letter is the container's: it finds as you type
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(OwnerChars(), before + 2);
}

TEST_F(ContainerInput, TheWheelAndPageKeysScroll) {
  Ui([&] { AddNumbered(5, 40); });
  desk.Wheel(5, 5, -2);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Row(0).substr(0, 3), "r6 ") << "two notches down, three rows each";
  Click(1, 0);
  Key(VK_PAGEDOWN);
  EXPECT_EQ(With(CRA_CURSORED), "r17");
  EXPECT_EQ(Row(kRows - 1).substr(0, 4), "r17 ");
}

TEST_F(ContainerInput, OneWheelNotchScrollsThreeRowsOrOneColumnOrOneRowOfIcons) {
  Ui([&] { AddNumbered(5, 60); });
  // The first record named in the row where names are shown (icons: below their glyphs).
  auto firstShown = [&](ULONG view) {
    std::istringstream words(Row(view == CV_ICON ? 1 : 0));
    std::string w;
    while (words >> w && w[0] != 'r') {
    }
    return w;
  };
  const struct {
    const char* what;
    ULONG view;
    const char* first;  // after one notch down
  } cases[] = {
      {"a list: three rows", CV_TEXT, "r3"},
      {"the tree: three rows", CV_TREE | CV_TEXT, "r3"},
      {"flowed: one column of eleven (and the bar's row)", CV_TEXT | CV_FLOW, "r11"},
      {"icons: one grid row of two", CV_ICON, "r2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ui([&] { SetView(c.view); });
    desk.Wheel(5, 5, -1);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(firstShown(c.view), c.first) << desk.ScreenText();
    desk.Wheel(5, 5, 1);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(firstShown(c.view), "r0") << "and one notch back up";
  }
}

}  // namespace
}  // namespace cnr_test
