// Keyboard and mouse of the container: selection with extended selection, the cursor, the tree
// keys, and the notifications CN_ENTER and CN_CONTEXTMENU with their records.
#include <cstdio>

#include "container_harness.h"
#include "controls/container.h"

namespace cnr_test {
namespace {

class ContainerInput : public CnrDesk {
 protected:
  void SetUp() override {
    plat::cnr::SetGlyphSet(0);
    CnrDesk::SetUp();
    Ui([&] {
      for (const char* n : {"r0", "r1", "r2", "r3", "r4"}) recs.push_back(Add(n));
      SetView(CV_TEXT);
    });
  }
  void TearDown() override {
    CnrDesk::TearDown();
    plat::cnr::SetGlyphSet(-1);
  }
  // The names of the records with `attr`, in item order.
  std::string With(ULONG attr) {
    std::string out;
    Ui([&] {
      void* r = PVOIDFROMMR(
          WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(attr)));
      for (; r && r != reinterpret_cast<void*>(-1);
           r = PVOIDFROMMR(
               WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(r), MPFROMSHORT(attr)))) {
        out += static_cast<Item*>(r)->name;
      }
    });
    return out;
  }
  void Key(USHORT vk, USHORT kc = 0) {
    desk.Key(vk, kc);
    ASSERT_TRUE(desk.WaitIdle());
  }
  void Click(int col, int row, int button = 1, USHORT kc = 0) {
    desk.Click(col, row, button, kc);
    ASSERT_TRUE(desk.WaitIdle());
  }
  PRECORDCORE R(int i) { return reinterpret_cast<PRECORDCORE>(recs[static_cast<size_t>(i)]); }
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
      {"Space toggles the cursored record", [&] { Key(VK_SPACE); }, "r3", "r4"},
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
  EXPECT_EQ(kRows - 1 - pt.y / plat::kCellH, 1);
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
  desk.Char(U'x');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(OwnerChars(), before + 2);
}

TEST_F(ContainerInput, TheWheelAndPageKeysScroll) {
  Ui([&] {
    for (int i = 5; i < 40; ++i) {
      char n[8];
      std::snprintf(n, sizeof n, "r%d", i);
      Add(n);
    }
  });
  desk.Wheel(5, 5, -2);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Row(0).substr(0, 3), "r6 ") << "two notches down, three rows each";
  Click(1, 0);
  Key(VK_PAGEDOWN);
  EXPECT_EQ(With(CRA_CURSORED), "r17");
  EXPECT_EQ(Row(kRows - 1).substr(0, 4), "r17 ");
}

}  // namespace
}  // namespace cnr_test
