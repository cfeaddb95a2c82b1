// Loading menus from templates and tailoring them with the MM_* messages, as the program does
// before it pops a menu up.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/failpoint.h"
#include "menu_fixture.h"
#include "support/printers.h"

namespace menutest {
namespace {

// The helpers call WinSendMsg directly, so they belong inside a Ui() job.
class MenuLoad : public MenuDesk {
 protected:
  // Some tests arm a failpoint without a count and leave it armed. Disarming in the destructor
  // keeps it from reaching the next test, even when an ASSERT_* ends a job early.
  ~MenuLoad() override { plat::failpoint::DisarmAll(); }

  // TRUE searches submenus too, so `id` may lie at any depth. NULLHANDLE means either that the
  // item was not found or that it has no submenu.
  static HWND Sub(HWND menu, USHORT id) {
    MENUITEM mi{};
    if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), MPFROMP(&mi))) return NULLHANDLE;
    return mi.hwndSubMenu;
  }
  // The high word of mp1 carries the buffer size. The buffer starts zeroed, so the result is an
  // empty string if nothing is written to it.
  static std::string Text(HWND menu, USHORT id) {
    char buf[300] = {};
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof buf), MPFROMP(buf));
    return buf;
  }
  // Lists the menu's own items in position order; items of its submenus are not included.
  static std::vector<USHORT> Ids(HWND menu) {
    std::vector<USHORT> ids;
    LONG n = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < n; ++i) {
      ids.push_back(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), MPVOID)));
    }
    return ids;
  }
  // Returns the zero-based position of the new item, or a negative MIT_* code. The cast to SHORT
  // restores the sign, which the unsigned low word loses; without it a comparison with
  // MIT_MEMERROR would fail.
  static SHORT Append(HWND menu, USHORT id, const char* text) {
    MENUITEM mi{MIT_END, MIS_TEXT, 0, id, NULLHANDLE, 0};
    return static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text))));
  }
};

TEST_F(MenuLoad, EveryCallMakesANewInvisibleMenuWindow) {
  Ui([&] {
    HWND a = WinLoadMenu(owner(), NULLHANDLE, 3000);
    HWND b = WinLoadMenu(owner(), NULLHANDLE, 3000);
    // A failed ASSERT_* leaves only the lambda, not the test body. That is enough here, as nothing
    // follows the Ui() call.
    ASSERT_NE(a, NULLHANDLE);
    ASSERT_NE(b, NULLHANDLE);
    EXPECT_NE(a, b);
    for (HWND m : {a, b}) {
      // The window id is FID_MENU whatever the template's id; the owner's WM_MENUEND handling
      // depends on it to know which menus to destroy.
      EXPECT_EQ(WinQueryWindowUShort(m, QWS_ID), FID_MENU);
      EXPECT_EQ(WinQueryWindow(m, QW_PARENT), owner());
      EXPECT_EQ(WinQueryWindow(m, QW_OWNER), owner());
      EXPECT_FALSE(WinIsWindowVisible(m));
      char cls[16] = {};
      WinQueryClassName(m, sizeof cls, cls);
      EXPECT_STREQ(cls, WC_MENU);
    }
    // The program looks for its menu by the template's id and finds nothing (by design).
    EXPECT_EQ(WinWindowFromID(owner(), 3000), NULLHANDLE);
    // Tailoring one copy leaves the template, and so the next copy, whole.
    EXPECT_TRUE(WinSendMsg(a, MM_DELETEITEM, MPFROM2SHORT(3400, FALSE), MPVOID));
    HWND c = WinLoadMenu(owner(), NULLHANDLE, 3000);
    EXPECT_EQ(Ids(c), (std::vector<USHORT>{3100, 3200, 3300, 3400, 3500}));
    // These menus were never popped up, so no WM_MENUEND will make the owner destroy them; the
    // test has to.
    for (HWND m : {a, b, c}) EXPECT_TRUE(WinDestroyWindow(m));
  });
}

TEST_F(MenuLoad, TemplateItemsTextsAndSubmenus) {
  Ui([&] {
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);
    ASSERT_NE(m, NULLHANDLE);
    EXPECT_EQ(Ids(m), (std::vector<USHORT>{3100, 3200, 3300, 3400, 3500}));
    EXPECT_EQ(Text(m, 3100), "~View    ");  // the four trailing blanks stay
    EXPECT_EQ(Text(m, 3105), "T~ext/flowed");

    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(3100, FALSE), MPFROMP(&mi)));
    EXPECT_EQ(mi.iPosition, 0);
    EXPECT_EQ(test_support::MisFlags(mi.afStyle), test_support::MisFlags(MIS_TEXT | MIS_SUBMENU));
    EXPECT_EQ(test_support::MiaFlags(mi.afAttribute), test_support::MiaFlags(0));
    EXPECT_EQ(mi.id, 3100);
    // Kept in a variable because later queries overwrite `mi`, and because the menu can no longer
    // be asked for it once destroyed.
    HWND view = mi.hwndSubMenu;
    ASSERT_TRUE(WinIsWindow(NULLHANDLE, view));
    EXPECT_EQ(WinQueryWindowUShort(view, QWS_ID), 3100);
    EXPECT_EQ(WinQueryWindow(view, QW_OWNER), m);
    // The order is the template's, not the numeric one: 3103 stands first and 3101 third.
    EXPECT_EQ(Ids(view), (std::vector<USHORT>{3103, 3102, 3101, 3104, 3105}));

    // An item of a submenu: found only when submenus are searched; its position is the one in
    // its own submenu.
    EXPECT_FALSE(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(3203, FALSE), MPFROMP(&mi)));
    // The last error belongs to the thread and can be replaced by later calls, so it is read right
    // after the call that failed.
    EXPECT_EQ(LastError(), PMERR_INVALID_ITEM);
    ASSERT_TRUE(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(3203, TRUE), MPFROMP(&mi)));
    // Positions count from zero: 3203 is the third item of submenu 3200, which itself stands at
    // position 1 of the top menu.
    EXPECT_EQ(mi.iPosition, 2);
    EXPECT_EQ(mi.hwndSubMenu, NULLHANDLE);

    HWND other = Sub(m, 3300);
    ASSERT_TRUE(WinIsWindow(NULLHANDLE, other));
    // An empty submenu still has a window, so items can be inserted into it at run time.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(other, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 0);

    // Destroying the menu destroys its submenus.
    ASSERT_TRUE(WinDestroyWindow(m));
    EXPECT_FALSE(WinIsWindow(NULLHANDLE, view));
    EXPECT_FALSE(WinIsWindow(NULLHANDLE, other));
  });
}

TEST_F(MenuLoad, FailsForUnknownTemplatesAndArmedFailpoint) {
  Ui([&] {
    EXPECT_EQ(WinLoadMenu(owner(), NULLHANDLE, 4242), NULLHANDLE);
    EXPECT_EQ(LastError(), PMERR_RESOURCE_NOT_FOUND);
    // Template 3000 loads with NULLHANDLE as the module, so here the module handle alone causes
    // the failure.
    EXPECT_EQ(WinLoadMenu(owner(), static_cast<HMODULE>(3), 3000), NULLHANDLE);
    EXPECT_EQ(LastError(), PMERR_RESOURCE_NOT_FOUND);

    // The last argument limits the failpoint to one call; without it, the failpoint stays armed
    // until disarmed.
    plat::failpoint::Arm("WinLoadMenu", PMERR_NO_MEMORY, 1);
    EXPECT_EQ(WinLoadMenu(owner(), NULLHANDLE, 3000), NULLHANDLE);
    EXPECT_EQ(LastError(), PMERR_NO_MEMORY);
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);  // only one call was to fail
    EXPECT_NE(m, NULLHANDLE);
    WinDestroyWindow(m);
  });
}

TEST_F(MenuLoad, DeleteItemRemovesItAndItsSubmenu) {
  Ui([&] {
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);
    // Taken before the deletion, since afterwards there is no item left to ask for the handle.
    HWND other = Sub(m, 3300);
    EXPECT_TRUE(WinSendMsg(m, MM_DELETEITEM, MPFROM2SHORT(3300, FALSE), MPVOID));
    EXPECT_FALSE(WinIsWindow(NULLHANDLE, other));
    EXPECT_EQ(Ids(m), (std::vector<USHORT>{3100, 3200, 3400, 3500}));

    // Without the search, an item of a submenu is not found, and nothing changes.
    EXPECT_FALSE(WinSendMsg(m, MM_DELETEITEM, MPFROM2SHORT(3101, FALSE), MPVOID));
    EXPECT_EQ(LastError(), PMERR_INVALID_ITEM);
    EXPECT_TRUE(WinSendMsg(m, MM_DELETEITEM, MPFROM2SHORT(3101, TRUE), MPVOID));
    EXPECT_EQ(Ids(Sub(m, 3100)), (std::vector<USHORT>{3103, 3102, 3104, 3105}));

    // Deleting every item still answers success each time (0 means failure to the program).
    for (USHORT id : {3100, 3200, 3400, 3500}) {
      // The last pass matters most: it leaves no items, so an answer that gave the remaining count
      // would be 0 and read as failure.
      EXPECT_TRUE(WinSendMsg(m, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), MPVOID)) << id;
    }
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 0);

    // Armed only now, because the deletions above have to succeed. The refused one below must
    // leave all five items in place.
    plat::failpoint::Arm("MM_DELETEITEM", PMERR_INVALID_ITEM);
    HWND n = WinLoadMenu(owner(), NULLHANDLE, 3000);
    EXPECT_FALSE(WinSendMsg(n, MM_DELETEITEM, MPFROM2SHORT(3500, FALSE), MPVOID));
    EXPECT_EQ(Ids(n).size(), 5u);
    WinDestroyWindow(m);
    WinDestroyWindow(n);
  });
}

TEST_F(MenuLoad, InsertItemAppendsPlacesAndFails) {
  Ui([&] {
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);
    HWND other = Sub(m, 3300);
    // The Other Window list: appended in order, texts as given (a "~" in a path included).
    EXPECT_EQ(Append(other, 3301, "C:\\PROGRA~1"), 0);
    EXPECT_EQ(Append(other, 3302, "C:\\tmp"), 1);
    EXPECT_EQ(Ids(other), (std::vector<USHORT>{3301, 3302}));
    // The query returns the stored text with its tilde; the tilde is taken as a mnemonic mark only
    // when the menu is drawn.
    EXPECT_EQ(Text(m, 3301), "C:\\PROGRA~1");

    // Position 0 instead of MIT_END puts the item in front and moves the others down: 3301 goes
    // from 0 to 1, 3302 from 1 to 2.
    MENUITEM first{0, MIS_TEXT, 0, 3399, NULLHANDLE, 0};
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(other, MM_INSERTITEM, MPFROMP(&first), MPFROMP("x"))), 0);
    EXPECT_EQ(Ids(other), (std::vector<USHORT>{3399, 3301, 3302}));

    plat::failpoint::Arm("MM_INSERTITEM", PMERR_NO_MEMORY, 1);
    EXPECT_EQ(Append(other, 3303, "C:\\x"), MIT_MEMERROR);
    EXPECT_EQ(LastError(), PMERR_NO_MEMORY);
    // Still the three items from before: the refused insertion added nothing.
    EXPECT_EQ(Ids(other).size(), 3u);
    // Loading a menu inserts no items through the message, so the failpoint spares it.
    plat::failpoint::Arm("MM_INSERTITEM", PMERR_NO_MEMORY);
    HWND n = WinLoadMenu(owner(), NULLHANDLE, 3000);
    EXPECT_NE(n, NULLHANDLE);
    WinDestroyWindow(n);
    WinDestroyWindow(m);
  });
}

TEST_F(MenuLoad, DefaultItemOfASubmenu) {
  Ui([&] {
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 3000);
    HWND view = Sub(m, 3100);
    // 0 stands for no default item.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(view, MM_QUERYDEFAULTITEMID, MPVOID, MPVOID)), 0);
    // The third argument holds the new bits and the fourth the mask, so the other style bits keep
    // their values.
    EXPECT_TRUE(WinSetWindowBits(view, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE));
    EXPECT_TRUE(WinQueryWindowULong(view, QWL_STYLE) & MS_CONDITIONALCASCADE);
    EXPECT_TRUE(WinSendMsg(view, MM_SETDEFAULTITEMID, MPFROMSHORT(3101), MPVOID));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(view, MM_QUERYDEFAULTITEMID, MPVOID, MPVOID)), 3101);
    // Only the submenu's own items can be its default.
    EXPECT_FALSE(WinSendMsg(view, MM_SETDEFAULTITEMID, MPFROMSHORT(3203), MPVOID));
    // The refused call must not clear or replace the default set before.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(view, MM_QUERYDEFAULTITEMID, MPVOID, MPVOID)), 3101);
    // Deleting the default item leaves no default.
    EXPECT_TRUE(WinSendMsg(view, MM_DELETEITEM, MPFROM2SHORT(3101, FALSE), MPVOID));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(view, MM_QUERYDEFAULTITEMID, MPVOID, MPVOID)), 0);
    WinDestroyWindow(m);
  });
}

TEST_F(MenuLoad, TextsAndAttributes) {
  Ui([&] {
    HWND m = WinLoadMenu(owner(), NULLHANDLE, 2000);
    ASSERT_NE(m, NULLHANDLE);
    // The second parameter is a mask, and the answer holds only the attribute bits it selects.
    // Item 2002 is disabled in the template itself.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMATTR, MPFROM2SHORT(2002, FALSE),
                                    MPFROMSHORT(MIA_DISABLED))),
              MIA_DISABLED);
    EXPECT_FALSE(WinSendMsg(m, MM_ISITEMVALID, MPFROM2SHORT(2002, TRUE), MPVOID));
    EXPECT_TRUE(WinSendMsg(m, MM_ISITEMVALID, MPFROM2SHORT(2111, TRUE), MPVOID));
    // Disabling a submenu item makes everything below it invalid.
    EXPECT_TRUE(WinSendMsg(m, MM_SETITEMATTR, MPFROM2SHORT(2100, FALSE),
                           MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    // Item 2111 is two levels down, in submenu 2110 of submenu 2100, and its own attributes were
    // not touched: validity depends on the whole chain of parents.
    EXPECT_FALSE(WinSendMsg(m, MM_ISITEMVALID, MPFROM2SHORT(2111, TRUE), MPVOID));
    // The low word selects the bits to change and the high word gives their values, so this clears
    // MIA_DISABLED and nothing else.
    EXPECT_TRUE(
        WinSendMsg(m, MM_SETITEMATTR, MPFROM2SHORT(2100, FALSE), MPFROM2SHORT(MIA_DISABLED, 0)));
    EXPECT_TRUE(WinSendMsg(m, MM_ISITEMVALID, MPFROM2SHORT(2111, TRUE), MPVOID));

    // 2101 is an item of submenu 2100; this message takes no search flag and finds it from the top
    // menu all the same.
    EXPECT_TRUE(WinSendMsg(m, MM_SETITEMTEXT, MPFROMSHORT(2101), MPFROMP("~Renamed  ")));
    EXPECT_EQ(Text(m, 2101), "~Renamed  ");
    char small[4] = {};
    // Four bytes hold three characters and the terminating null, so the text is cut to "~Re" and
    // the answer, 3, leaves out the null.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMTEXT, MPFROM2SHORT(2101, sizeof small),
                                    MPFROMP(small))),
              3);
    EXPECT_STREQ(small, "~Re");
    WinDestroyWindow(m);
  });
}

TEST_F(MenuLoad, MenuBuiltAtRunTime) {
  Ui([&] {
    // The frame's way: an empty menu window, items and a submenu inserted afterwards.
    HWND m = WinCreateWindow(owner(), WC_MENU, nullptr, 0, 0, 0, 0, 0, owner(), HWND_TOP,
                             FID_SYSMENU, nullptr, nullptr);
    ASSERT_NE(m, NULLHANDLE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 0);
    EXPECT_EQ(Append(m, SC_CLOSE, "~Close"), 0);
    // MIS_SUBMENU with NULLHANDLE as the submenu asks the menu to create an empty submenu window
    // itself.
    MENUITEM sub{MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 77, NULLHANDLE, 0};
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(m, MM_INSERTITEM, MPFROMP(&sub), MPFROMP("~Windows"))), 1);
    HWND list = Sub(m, 77);
    ASSERT_TRUE(WinIsWindow(NULLHANDLE, list));  // made for the item
    EXPECT_EQ(Append(list, 501, "one"), 0);
    // Asked of the top menu, so the text is found through the submenu made at run time, just as in
    // a loaded menu.
    EXPECT_EQ(Text(m, 501), "one");
    WinDestroyWindow(m);
    EXPECT_FALSE(WinIsWindow(NULLHANDLE, list));
  });
}

}  // namespace
}  // namespace menutest
