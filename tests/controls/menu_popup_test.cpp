// Popup menus as the user meets them: where they open, what they show, how keys and mouse work
// them, and what the owner is told when they end.
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "display/utf8.h"
#include "kernel/failpoint.h"
#include "menu_fixture.h"

namespace menutest {
namespace {

using plat::Role;

class MenuPopup : public MenuDesk {
 protected:
  HWND SubOf(HWND menu, USHORT id) {
    return UiGet<HWND>([&] {
      MENUITEM mi{};
      WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), MPFROMP(&mi));
      return mi.hwndSubMenu;
    });
  }
  plat::CellRect RectOf(HWND hwnd) {
    return UiGet<plat::CellRect>([&] { return plat::WindowScreenCells(hwnd); });
  }
  // Clicks the first cell of a text shown on the screen.
  void ClickText(std::u32string_view text, int button = 1) {
    int col = 0, row = 0;
    ASSERT_TRUE(Find(text, &col, &row));
    desk.Click(col, row, button);
  }
  // The context menu as the program tailors it: View and Sort are conditional cascades.
  HWND ContextMenuAt(int col, int row) {
    HWND menu = UiGet<HWND>([&] {
      HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);
      for (auto [sub, def] : {std::pair<USHORT, USHORT>{3100, 3101}, {3200, 3203}}) {
        MENUITEM mi{};
        WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(sub, TRUE), MPFROMP(&mi));
        WinSetWindowBits(mi.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
        WinSendMsg(mi.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(def), MPVOID);
      }
      return m;
    });
    return PopupMenuAt(menu, col, row);
  }
};

TEST_F(MenuPopup, OpensAtThePointAndShowsItsItems) {
  HWND menu = PopupAt(2000, 10, 5);
  // The top-left corner at the point; one row per item inside a border.
  EXPECT_EQ(CellAt(10, 5).ch, U'\u250C');
  int col = 0, row = 0;
  ASSERT_TRUE(Find(U"Open", &col, &row));
  EXPECT_EQ(row, 6);
  EXPECT_GT(col, 10);
  EXPECT_TRUE(CellAt(col, 6).attr & plat::kAttrUnderline);  // ~O
  EXPECT_FALSE(CellAt(col + 1, 6).attr & plat::kAttrUnderline);
  EXPECT_TRUE(CellAt(col + 1, 8).attr & plat::kAttrUnderline);  // C~hecked
  EXPECT_EQ(CellAt(col, 7).role, Role::MenuDisabled);           // ~Close is disabled
  EXPECT_EQ(CellAt(col - 2, 8).ch, U'\u2713');                  // checked
  EXPECT_NE(CellAt(col - 2, 6).ch, U'\u2713');
  EXPECT_TRUE(Shows(U"\u251C\u2500"));       // the separator
  ASSERT_TRUE(Find(U"\u25B8", &col, &row));  // More shows an arrow
  EXPECT_EQ(row, 10);

  // While open the menu has the keyboard and the mouse.
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), menu);
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryCapture(HWND_DESKTOP); }), menu);

  desk.Key(VK_ESC);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu)}));
  EXPECT_FALSE(Shows(U"Open"));
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), owner());
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryCapture(HWND_DESKTOP); }), NULLHANDLE);
}

TEST_F(MenuPopup, KeyboardChoosesAnItem) {
  struct Case {
    const char* name;
    std::vector<USHORT> vks;  // virtual keys first
    char32_t ch;              // then this character, if any
    Event command;
  } cases[] = {
      {"Down Enter", {VK_DOWN, VK_ENTER}, 0, Command(2001, false)},
      {"mnemonic", {}, U'o', Command(2001, false)},
      {"mnemonic in upper case", {}, U'O', Command(2001, false)},
      {"mnemonic inside the text", {}, U'h', Command(2003, false)},
      {"Down passes over a disabled item", {VK_DOWN, VK_DOWN, VK_ENTER}, 0, Command(2003, false)},
      {"Up wraps to the last item", {VK_UP, VK_ENTER}, 0, Command(2004, false, WM_SYSCOMMAND)},
      {"End", {VK_END, VK_ENTER}, 0, Command(2004, false, WM_SYSCOMMAND)},
      {"system command", {}, U'r', Command(2004, false, WM_SYSCOMMAND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    HWND menu = PopupAt(2000, 10, 5);
    for (USHORT vk : c.vks) desk.Key(vk);
    if (c.ch) desk.Char(c.ch);
    EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), c.command}));
    EXPECT_FALSE(Shows(U"Open"));
  }
}

TEST_F(MenuPopup, HighlightPassesOverItemsThatCannotBeChosen) {
  // Menu 2300: [Disabled first] Alpha ---- Sub{[Off] On} Beta [Gone]
  struct Case {
    const char* name;
    std::vector<USHORT> vks;
    USHORT chosen;
  } cases[] = {
      {"Home", {VK_HOME, VK_ENTER}, 2302},
      {"End", {VK_END, VK_ENTER}, 2303},
      {"Down from no highlight", {VK_DOWN, VK_ENTER}, 2302},
      {"Up from no highlight", {VK_UP, VK_ENTER}, 2303},
      {"Down wraps from the last", {VK_END, VK_DOWN, VK_ENTER}, 2302},
      {"Up wraps from the first", {VK_HOME, VK_UP, VK_ENTER}, 2303},
      {"Home after a move", {VK_DOWN, VK_DOWN, VK_HOME, VK_ENTER}, 2302},
      {"End after a move", {VK_HOME, VK_END, VK_ENTER}, 2303},
      {"Down over the separator", {VK_HOME, VK_DOWN, VK_DOWN, VK_ENTER}, 2303},
      {"a submenu opens on its first item that can be chosen",
       {VK_HOME, VK_DOWN, VK_RIGHT, VK_ENTER},
       2312},
      {"Home in a submenu", {VK_END, VK_UP, VK_RIGHT, VK_DOWN, VK_HOME, VK_ENTER}, 2312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    PopupAt(2300, 10, 5);
    for (USHORT vk : c.vks) desk.Key(vk);
    const std::vector<Event> events = Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), Command(c.chosen, false));
    EXPECT_FALSE(Shows(U"Alpha"));
  }
}

TEST_F(MenuPopup, DisabledItemCannotBeChosen) {
  HWND menu = PopupAt(2000, 10, 5);
  desk.Char(U'c');  // its mnemonic highlights it and does no more
  desk.Key(VK_ENTER);
  ClickText(U"Close");
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(Shows(U"Open"));
  desk.Key(VK_ESC);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu)}));
}

TEST_F(MenuPopup, SubmenusEndInnermostFirstThenTheCommand) {
  HWND menu = PopupAt(2000, 10, 5);
  HWND more = SubOf(menu, 2100);
  HWND deeper = SubOf(menu, 2110);
  desk.Char(U'm');
  EXPECT_TRUE(Shows(U"First"));
  desk.Char(U'd');
  EXPECT_TRUE(Shows(U"Bottom"));
  EXPECT_TRUE(Events().empty());
  desk.Char(U'b');
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(2110, deeper), MenuEnd(2100, more),
                                          MenuEnd(FID_MENU, menu), Command(2111, false)}));
  EXPECT_FALSE(Shows(U"Bottom"));
}

TEST_F(MenuPopup, EscAndLeftCloseOneLevel) {
  HWND menu = PopupAt(2000, 10, 5);
  HWND more = SubOf(menu, 2100);
  desk.Char(U'm');
  desk.Key(VK_ESC);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(2100, more)}));
  EXPECT_FALSE(Shows(U"First"));
  EXPECT_TRUE(Shows(U"Open"));
  desk.Key(VK_RIGHT);  // More is still highlighted
  EXPECT_TRUE(Shows(U"First"));
  desk.Key(VK_LEFT);
  EXPECT_FALSE(Shows(U"First"));
  desk.Key(VK_ESC);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(2100, more), MenuEnd(2100, more),
                                          MenuEnd(FID_MENU, menu)}));
}

TEST_F(MenuPopup, MouseButtonsChoose) {
  struct Case {
    int button;
    bool chooses;
  } cases[] = {{1, true}, {2, true}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ClearEvents();
    HWND menu = PopupAt(2000, 10, 5);
    ClickText(U"Open", c.button);
    if (c.chooses) {
      EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(2001, true)}));
    } else {
      EXPECT_TRUE(Events().empty());  // the menu was not asked to answer that button
      desk.Key(VK_ESC);
    }
  }
}

TEST_F(MenuPopup, MouseOpensASubmenuAndChoosesInIt) {
  HWND menu = PopupAt(2000, 10, 5);
  HWND more = SubOf(menu, 2100);
  ClickText(U"More");
  EXPECT_TRUE(Shows(U"Second"));
  EXPECT_TRUE(Events().empty());
  ClickText(U"Second");
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(2100, more), MenuEnd(FID_MENU, menu),
                                          Command(2102, true)}));
}

TEST_F(MenuPopup, ClickOutsideEndsWithoutACommand) {
  HWND menu = PopupAt(2000, 10, 5);
  HWND more = SubOf(menu, 2100);
  desk.Click(70, 20);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu)}));

  ClearEvents();
  menu = PopupAt(2000, 10, 5);
  more = SubOf(menu, 2100);
  desk.Char(U'm');
  desk.Click(70, 20);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(2100, more), MenuEnd(FID_MENU, menu)}));
  EXPECT_FALSE(Shows(U"First"));
}

TEST_F(MenuPopup, ConditionalCascadeChoosesItsDefault) {
  // By keyboard: the mnemonic and Enter choose the default; Right opens the submenu.
  HWND menu = ContextMenuAt(5, 3);
  desk.Char(U'v');
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(3101, false)}));

  ClearEvents();
  menu = ContextMenuAt(5, 3);
  desk.Key(VK_DOWN);
  desk.Key(VK_DOWN);  // ~Sort
  desk.Key(VK_ENTER);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(3203, false)}));

  ClearEvents();
  menu = ContextMenuAt(5, 3);
  desk.Key(VK_DOWN);
  desk.Key(VK_RIGHT);
  int col = 0, row = 0;
  ASSERT_TRUE(Find(U"Icon", &col, &row));
  EXPECT_EQ(CellAt(col - 2, row).ch, U'\u2713');  // the default shows a check mark
  EXPECT_TRUE(Events().empty());
  desk.Key(VK_ESC);
  desk.Key(VK_ESC);

  // By mouse: a click on the text chooses the default, a click on the arrow opens the submenu.
  ClearEvents();
  menu = ContextMenuAt(5, 3);
  ClickText(U"View");
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(3101, true)}));

  ClearEvents();
  menu = ContextMenuAt(5, 3);
  HWND view = SubOf(menu, 3100);
  ClickText(U"\u25B8");  // the first arrow is View's
  EXPECT_TRUE(Shows(U"Tree/icon"));
  EXPECT_TRUE(Events().empty());
  ClickText(U"Details");
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(3100, view), MenuEnd(FID_MENU, menu),
                                          Command(3104, true)}));
}

TEST_F(MenuPopup, KeptOnTheScreenNearItsEdges) {
  HWND menu = PopupAt(2000, kCols - 2, kRows - 1);
  plat::CellRect r = RectOf(menu);
  EXPECT_LE(r.col + r.cols, kCols);
  EXPECT_LE(r.row + r.rows, kRows);
  EXPECT_GE(r.col, 0);
  EXPECT_GE(r.row, 0);
  // A submenu that has no room on the right opens on the left, on the screen too.
  desk.Char(U'm');
  ASSERT_TRUE(Shows(U"First"));
  plat::CellRect s = RectOf(SubOf(menu, 2100));
  EXPECT_LE(s.col + s.cols, r.col);
  EXPECT_LE(s.row + s.rows, kRows);
  desk.Key(VK_ESC);
  desk.Key(VK_ESC);
  // Both handled before the next menu opens (a job posted meanwhile comes before the second Esc).
  ASSERT_TRUE(desk.WaitIdle());

  // Without the constraint flags the menu stays at the point, partly off the screen.
  menu = PopupAt(2000, kCols - 2, 5, PU_KEYBOARD | PU_MOUSEBUTTON1);
  EXPECT_EQ(RectOf(menu).col, kCols - 2);
  desk.Key(VK_ESC);
}

TEST_F(MenuPopup, TextsShownExactlyWithTrailingBlanks) {
  HWND menu = PopupAt(2200, 2, 2);
  int col = 0, row = 0;
  // "A\\B ""q"" ~~x  ": the escapes resolved, "~~" shown as one tilde, the blanks kept; the
  // program's "\\" is drawn as "/", as everywhere on this desktop.
  ASSERT_TRUE(Find(U"A/B \"q\" ~x", &col, &row));
  const plat::CellRect r = RectOf(menu);
  const int textCells = 12;  // A/B "q" ~x and two blanks
  EXPECT_EQ(r.cols, (col - r.col) + textCells + 4);
  desk.Key(VK_ESC);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu)}));
}

TEST_F(MenuPopup, InsertedPathWithATilde) {
  HWND menu = UiGet<HWND>([&] {
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);
    MENUITEM mi{};
    WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(3300, TRUE), MPFROMP(&mi));
    MENUITEM item{MIT_END, MIS_TEXT, 0, 3301, NULLHANDLE, 0};
    WinSendMsg(mi.hwndSubMenu, MM_INSERTITEM, MPFROMP(&item), MPFROMP("C:\\PROGRA~1"));
    return m;
  });
  PopupMenuAt(menu, 5, 3);
  desk.Char(U'o');  // ~Other Window
  int col = 0, row = 0;
  // The tilde marks the next character as the mnemonic; no letter is lost (the drive prefix
  // is drawn as nothing, as everywhere on this desktop).
  ASSERT_TRUE(Find(U"/PROGRA1", &col, &row));
  EXPECT_TRUE(CellAt(col + 7, row).attr & plat::kAttrUnderline);
  desk.Char(U'1');
  EXPECT_EQ(Events().back(), Command(3301, false));
}

TEST_F(MenuPopup, NonAsciiMnemonicsAreMatchedOnlyWhenTheyAreUtf8) {
  HWND menu = UiGet<HWND>([&] {
    HWND m = WinCreateWindow(owner(), WC_MENU, nullptr, 0, 0, 0, 0, 0, owner(), HWND_TOP, FID_MENU,
                             nullptr, nullptr);
    // "~\xE9ab" is Latin-1, not UTF-8: read as a three-byte sequence it would give U+9862.
    const std::pair<USHORT, const char*> items[] = {{1, "~\xC3\xA9t\xC3\xA9"},
                                                    {2,
                                                     "~\xE9"
                                                     "ab"}};
    for (auto [id, text] : items) {
      MENUITEM mi{MIT_END, MIS_TEXT, 0, id, NULLHANDLE, 0};
      WinSendMsg(m, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
    }
    return m;
  });
  PopupMenuAt(menu, 5, 3);
  desk.Char(U'\u9862');
  EXPECT_EQ(Events(), std::vector<Event>{});
  desk.Char(U'\u00E9');
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(1, false)}));
}

TEST_F(MenuPopup, TextWiderThanTheScreenIsCut) {
  const std::string wide = "C:\\" + std::string(100, 'w') + "\\end";
  HWND menu = UiGet<HWND>([&] {
    HWND m = WinCreateWindow(owner(), WC_MENU, nullptr, 0, 0, 0, 0, 0, owner(), HWND_TOP, FID_MENU,
                             nullptr, nullptr);
    for (const char* text : {wide.c_str(), "short"}) {
      MENUITEM mi{MIT_END,    MIS_TEXT, 0, static_cast<USHORT>(text == wide.c_str() ? 1 : 2),
                  NULLHANDLE, 0};
      WinSendMsg(m, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
    }
    return m;
  });
  PopupMenuAt(menu, 20, 3);
  // As wide as the screen and on it, with both borders; the cut text ends in an ellipsis.
  const plat::CellRect r = RectOf(menu);
  EXPECT_EQ(r.col, 0);
  EXPECT_EQ(r.cols, kCols);
  EXPECT_EQ(CellAt(kCols - 1, 4).ch, U'\u2502');
  EXPECT_EQ(CellAt(kCols - 5, 4).ch, U'\u2026');
  EXPECT_EQ(CellAt(kCols - 6, 4).ch, U'w');
  EXPECT_TRUE(Shows(U"short"));
  desk.Key(VK_DOWN);
  desk.Key(VK_ENTER);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(1, false)}));
}

TEST_F(MenuPopup, MenuBuiltAtRunTimeSendsSystemCommands) {
  HWND menu = UiGet<HWND>([&] {
    HWND m = WinCreateWindow(owner(), WC_MENU, nullptr, 0, 0, 0, 0, 0, owner(), HWND_TOP,
                             FID_SYSMENU, nullptr, nullptr);
    MENUITEM restore{MIT_END, MIS_TEXT | MIS_SYSCOMMAND, 0, SC_RESTORE, NULLHANDLE, 0};
    MENUITEM close{MIT_END, MIS_TEXT | MIS_SYSCOMMAND, 0, SC_CLOSE, NULLHANDLE, 0};
    WinSendMsg(m, MM_INSERTITEM, MPFROMP(&restore), MPFROMP("~Restore"));
    WinSendMsg(m, MM_INSERTITEM, MPFROMP(&close), MPFROMP("~Close"));
    return m;
  });
  PopupMenuAt(menu, 0, 1);
  ClickText(U"Close");
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_SYSMENU, menu),
                                          Command(SC_CLOSE, true, WM_SYSCOMMAND)}));
  // Not FID_MENU, so the owner left it alone: it can be popped up again.
  PopupMenuAt(menu, 0, 1);
  EXPECT_TRUE(Shows(U"Restore"));
  desk.Key(VK_ESC);
  EXPECT_EQ(Events().back(), MenuEnd(FID_SYSMENU, menu));
  Ui([&] { EXPECT_TRUE(WinDestroyWindow(menu)); });
}

TEST_F(MenuPopup, PopupFailsForANonMenuAndAtTheFailpoint) {
  Ui([&] {
    EXPECT_FALSE(WinPopupMenu(owner(), owner(), owner(), 0, 0, 0, kContextFlags));
    EXPECT_EQ(LastError(), PMERR_INVALID_HWND);
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 2000);
    plat::failpoint::Arm("WinPopupMenu", PMERR_NO_MEMORY, 1);
    EXPECT_FALSE(WinPopupMenu(owner(), owner(), m, 0, 0, 0, kContextFlags));
    EXPECT_EQ(LastError(), PMERR_NO_MEMORY);
    EXPECT_FALSE(WinIsWindowVisible(m));
    WinDestroyWindow(m);
  });
  plat::failpoint::DisarmAll();
}

TEST_F(MenuPopup, ItemIdCountsOnlyWithItsFlags) {
  // The program passes an item id without PU_POSITIONONITEM or PU_SELECTITEM: no effect.
  HWND menu = PopupAt(2000, 10, 5, kContextFlags, 2003);
  EXPECT_EQ(RectOf(menu).row, 5);
  desk.Key(VK_ENTER);  // nothing is highlighted
  EXPECT_TRUE(Events().empty());
  desk.Key(VK_ESC);

  ClearEvents();
  menu = PopupAt(2000, 10, 5, kContextFlags | PU_SELECTITEM, 2003);
  desk.Key(VK_ENTER);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(2003, false)}));

  // Placed so that the item's row is at the point.
  menu = PopupAt(2000, 10, 12, kContextFlags | PU_POSITIONONITEM, 2003);
  int col = 0, row = 0;
  ASSERT_TRUE(Find(U"Checked", &col, &row));
  EXPECT_EQ(row, 12);
  desk.Key(VK_ESC);
}

TEST_F(MenuPopup, HoverMovesTheHighlight) {
  HWND menu = PopupAt(2000, 10, 5);
  int col = 0, row = 0;
  ASSERT_TRUE(Find(U"Checked", &col, &row));
  Ui([&] {
    // The pointer moving over an item, as the display reports it to the capture window.
    LONG x = 0, y = 0;
    const plat::CellRect r = plat::WindowScreenCells(menu);
    plat::CellToPixel(menu, col - r.col, row - r.row, &x, &y);
    WinSendMsg(menu, WM_MOUSEMOVE, MPFROM2SHORT(x, y), MPVOID);
  });
  EXPECT_EQ(CellAt(col, row).role, Role::MenuHilite);
  desk.Key(VK_ENTER);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(2003, false)}));
}

TEST_F(MenuPopup, EndsWhenTheFocusGoesElsewhere) {
  HWND menu = PopupAt(2000, 10, 5);
  desk.Char(U'm');
  ASSERT_TRUE(Shows(U"First"));  // input is served after posted jobs: let it arrive first
  HWND more = SubOf(menu, 2100);
  // Another control of the owner takes the focus (as a message box or the program might).
  HWND field = UiGet<HWND>([&] {
    HWND w = WinCreateWindow(owner(), "MenuTestOwner", "", WS_VISIBLE, 0, 0, 80, 16, owner(),
                             HWND_TOP, 9, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, w);
    return w;
  });
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(2100, more), MenuEnd(FID_MENU, menu)}));
  EXPECT_FALSE(Shows(U"Open"));
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryCapture(HWND_DESKTOP); }), NULLHANDLE);
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), field);  // not taken back
}

TEST_F(MenuPopup, PoppedUpOverAnOpenMenuGivesTheFocusBackToTheWindowBeforeBoth) {
  const std::vector<std::pair<const char*, ULONG>> seconds = {
      {"the same menu again", 2000},
      {"another menu", 3000},
  };
  for (const auto& [name, secondId] : seconds) {
    SCOPED_TRACE(name);
    const HWND field = UiGet<HWND>([&] {
      HWND w = WinCreateWindow(owner(), "MenuTestOwner", "", WS_VISIBLE, 0, 0, 80, 16, owner(),
                               HWND_TOP, 9, nullptr, nullptr);
      WinSetFocus(HWND_DESKTOP, w);
      return w;
    });
    const HWND first = PopupAt(2000, 10, 5);
    if (secondId == 2000) {
      PopupMenuAt(first, 30, 5);
    } else {
      PopupAt(secondId, 30, 5);
    }
    desk.Key(VK_ESC);
    EXPECT_FALSE(Shows(U"Open"));
    EXPECT_FALSE(Shows(U"Create New Window"));
    EXPECT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), field);
    EXPECT_EQ(UiGet<HWND>([] { return WinQueryCapture(HWND_DESKTOP); }), NULLHANDLE);
    Ui([&] { WinDestroyWindow(field); });
  }
}

TEST_F(MenuPopup, DestroyedWhileOpenGivesBackFocusAndCapture) {
  HWND menu = PopupAt(2000, 10, 5);
  desk.Char(U'm');
  ASSERT_TRUE(Shows(U"First"));
  Ui([&] { EXPECT_TRUE(WinDestroyWindow(menu)); });
  EXPECT_TRUE(Events().empty());  // nothing ended by choice: no messages
  EXPECT_FALSE(Shows(U"First"));
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryFocus(HWND_DESKTOP); }), owner());
  EXPECT_EQ(UiGet<HWND>([] { return WinQueryCapture(HWND_DESKTOP); }), NULLHANDLE);
  desk.Key(VK_ESC);  // goes to the owner now, harmlessly
  EXPECT_TRUE(Events().empty());
}

TEST_F(MenuPopup, ItemsChangedWhileOpen) {
  HWND menu = PopupAt(2000, 10, 5);
  desk.Char(U'm');
  ASSERT_TRUE(Shows(U"First"));
  // The open submenu's item goes away: the submenu closes with it, the menu stays usable.
  Ui([&] { EXPECT_TRUE(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(2100, FALSE), MPVOID)); });
  EXPECT_FALSE(Shows(U"First"));
  EXPECT_FALSE(Shows(U"More"));
  Ui([&] {
    MENUITEM mi{MIT_END, MIS_TEXT, 0, 2005, NULLHANDLE, 0};
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("A much longer ~late item"));
  });
  int col = 0, row = 0;
  ASSERT_TRUE(Find(U"A much longer late item", &col, &row));
  // The box grew to fit: the text, a blank, the arrow column, a blank, the border.
  EXPECT_EQ(CellAt(col + 26, row).ch, U'\u2502');
  desk.Char(U'l');
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(2005, false)}));
}

TEST_F(MenuPopup, AnOpenMenuFollowsTheScreenSize) {
  HWND menu = PopupAt(2000, 10, 12);
  HWND more = SubOf(menu, 2100);
  const plat::CellRect full = RectOf(menu);
  ASSERT_EQ(full.rows, 8);  // six items in a border
  desk.Key(VK_UP);          // the last item, Restore
  // Smaller: no taller than the screen, on it, the highlight in view.
  desk.Resize(60, 6);
  ASSERT_TRUE(desk.WaitIdle());
  plat::CellRect r = RectOf(menu);
  EXPECT_EQ(r.rows, 6);
  EXPECT_EQ(r.row, 0);
  EXPECT_TRUE(Shows(U"Restore"));
  EXPECT_FALSE(Shows(U"Open"));
  // A one-cell screen harms nothing; back to full size, every item shows again.
  desk.Resize(1, 1);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Resize(kCols, kRows);
  ASSERT_TRUE(desk.WaitIdle());
  r = RectOf(menu);
  EXPECT_EQ(r.rows, full.rows);
  EXPECT_TRUE(Shows(U"Open"));
  EXPECT_TRUE(Shows(U"Restore"));
  EXPECT_FALSE(Shows(U"\u25B4"));
  // An open submenu is kept on the screen too.
  desk.Key(VK_UP);
  desk.Key(VK_RIGHT);  // More
  desk.Resize(30, 4);
  ASSERT_TRUE(desk.WaitIdle());
  r = RectOf(more);
  EXPECT_GE(r.col, 0);
  EXPECT_LE(r.col + r.cols, 30);
  EXPECT_LE(r.row + r.rows, 4);
  desk.Resize(kCols, kRows);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Key(VK_ENTER);  // First, the submenu's first item
  EXPECT_EQ(Events().back(), Command(2101, false));
}

TEST_F(MenuPopup, MenuTallerThanTheScreenScrolls) {
  auto tall = [&] {
    return UiGet<HWND>([&] {
      HWND m = WinCreateWindow(owner(), WC_MENU, nullptr, 0, 0, 0, 0, 0, owner(), HWND_TOP,
                               FID_MENU, nullptr, nullptr);
      for (int i = 0; i < 40; ++i) {
        MENUITEM mi{MIT_END, MIS_TEXT, 0, static_cast<USHORT>(3000 + i), NULLHANDLE, 0};
        const std::string text = "Item " + std::to_string(100 + i);
        WinSendMsg(m, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text.c_str()));
      }
      return m;
    });
  };
  HWND menu = PopupMenuAt(tall(), 3, 2);
  EXPECT_EQ(RectOf(menu).rows, kRows - 1);  // as tall as the screen above the hint row
  EXPECT_TRUE(Shows(U"Item 100"));
  EXPECT_FALSE(Shows(U"Item 139"));
  EXPECT_TRUE(Shows(U"\u25BE"));  // more below
  // The keyboard scrolls to the highlighted item.
  desk.Key(VK_END);
  EXPECT_TRUE(Shows(U"Item 139"));
  EXPECT_FALSE(Shows(U"Item 100"));
  EXPECT_TRUE(Shows(U"\u25B4"));  // more above
  desk.Key(VK_ENTER);
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(3039, false)}));

  // The mouse: a click on the bottom border's arrow, and the wheel, scroll; items then chosen.
  ClearEvents();
  menu = PopupMenuAt(tall(), 3, 2);
  ClickText(U"\u25BE");
  EXPECT_FALSE(Shows(U"Item 100"));
  EXPECT_TRUE(Shows(U"Item 122"));  // 22 rows from the second item on
  EXPECT_FALSE(Shows(U"Item 123"));
  int col = 0, row = 0;
  ASSERT_TRUE(Find(U"Item 110", &col, &row));
  desk.Wheel(col, row, -1);  // one notch: three items
  EXPECT_FALSE(Shows(U"Item 103"));
  EXPECT_TRUE(Shows(U"Item 104"));
  EXPECT_TRUE(Shows(U"Item 125"));
  EXPECT_FALSE(Shows(U"Item 126"));
  ClickText(U"Item 125");
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(3025, true)}));
}

// A level taller than the screen shows in its right border where it is: the mouse steps at the
// bar's arrows, pages in its trough and drags its thumb, and none of that chooses an item.
TEST_F(MenuPopup, ATallMenusRightBorderIsAScrollBar) {
  desk.Resize(kCols, kRows + 1);  // the rows above the hint row as many as the screen had
  ASSERT_TRUE(desk.WaitIdle());
  HWND menu = PopupMenuAt(UiGet<HWND>([&] {
                            HWND m = WinCreateWindow(owner(), WC_MENU, nullptr, 0, 0, 0, 0, 0,
                                                     owner(), HWND_TOP, FID_MENU, nullptr, nullptr);
                            for (int i = 0; i < 40; ++i) {
                              MENUITEM mi{MIT_END,    MIS_TEXT, 0, static_cast<USHORT>(3000 + i),
                                          NULLHANDLE, 0};
                              const std::string text = "Item " + std::to_string(100 + i);
                              WinSendMsg(m, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text.c_str()));
                            }
                            return m;
                          }),
                          3, 2);
  const plat::CellRect r = RectOf(menu);
  // The box as the user reads it, one line a row.
  auto box = [&] {
    std::string out;
    for (int row = r.row; row < r.row + r.rows; ++row) {
      for (int col = r.col; col < r.col + r.cols; ++col)
        plat::utf8::Append(out, CellAt(col, row).ch);
      out += "\n";
    }
    return out;
  };
  const int bar = r.col + r.cols - 1;
  const int visible = r.rows - 2;
  EXPECT_EQ(box(),
            "┌─────────────┐\n"
            "│  Item 100   ▲\n"
            "│  Item 101   █\n"
            "│  Item 102   █\n"
            "│  Item 103   █\n"
            "│  Item 104   █\n"
            "│  Item 105   █\n"
            "│  Item 106   █\n"
            "│  Item 107   █\n"
            "│  Item 108   █\n"
            "│  Item 109   █\n"
            "│  Item 110   █\n"
            "│  Item 111   █\n"
            "│  Item 112   █\n"
            "│  Item 113   ░\n"
            "│  Item 114   ░\n"
            "│  Item 115   ░\n"
            "│  Item 116   ░\n"
            "│  Item 117   ░\n"
            "│  Item 118   ░\n"
            "│  Item 119   ░\n"
            "│  Item 120   ░\n"
            "│  Item 121   ░\n"
            "│  Item 122   ▼\n"
            "└──────▾──────┘\n");
  desk.Click(bar, r.row + visible);  // the bar's down arrow: one item
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_TRUE(Shows(U"Item 101"));
  EXPECT_FALSE(Shows(U"Item 100"));
  desk.Click(bar, r.row + visible - 1);  // the trough below the thumb: a page, to the end
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(box(),
            "┌──────▴──────┐\n"
            "│  Item 117   ▲\n"
            "│  Item 118   ░\n"
            "│  Item 119   ░\n"
            "│  Item 120   ░\n"
            "│  Item 121   ░\n"
            "│  Item 122   ░\n"
            "│  Item 123   ░\n"
            "│  Item 124   ░\n"
            "│  Item 125   ░\n"
            "│  Item 126   ░\n"
            "│  Item 127   █\n"
            "│  Item 128   █\n"
            "│  Item 129   █\n"
            "│  Item 130   █\n"
            "│  Item 131   █\n"
            "│  Item 132   █\n"
            "│  Item 133   █\n"
            "│  Item 134   █\n"
            "│  Item 135   █\n"
            "│  Item 136   █\n"
            "│  Item 137   █\n"
            "│  Item 138   █\n"
            "│  Item 139   ▼\n"
            "└─────────────┘\n");
  desk.Drag(bar, r.row + 15, bar, r.row + 1);  // the thumb, from its middle back to the top
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_TRUE(Shows(U"Item 100"));
  EXPECT_FALSE(Shows(U"Item 123"));
  desk.Click(bar, r.row + 1);  // the up arrow at the top
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_TRUE(Shows(U"Item 100"));
  EXPECT_TRUE(Events().empty()) << "the bar chose nothing and the menu is still open";
  ClickText(U"Item 110");
  EXPECT_EQ(Events(), (std::vector<Event>{MenuEnd(FID_MENU, menu), Command(3010, true)}));
}

}  // namespace
}  // namespace menutest
