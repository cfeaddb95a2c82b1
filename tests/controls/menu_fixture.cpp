/*
 * Runs the owner window that menus report to and builds the events a test expects from it.
 * OwnerProc stores each notification in one file-wide log on the user-interface thread; Events()
 * reads it from the test once the desktop is idle, for comparison with MenuEnd() and Command().
 */
#include "menu_fixture.h"

#include "core/geometry.h"
#include "support/desk_ui.h"

namespace menutest {
namespace {

constexpr const char* kOwnerName = "owner";

// The owner's record, filled on the user-interface thread and read by the test.
test_support::MessageLog g_told;

void Record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const test_support::How how = test_support::HowItCame(hwnd, msg, mp1, mp2);
  g_told.Add({kOwnerName, msg, how.came, how.from, SHORT1FROMMP(mp1), ULONG(LONGFROMMP(mp2))});
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_MENUEND:
      Record(hwnd, msg, mp1, mp2);
      // Logged first, so the destroyed menu's handle remains in the log as a plain number to
      // compare.
      if (SHORT1FROMMP(mp1) == FID_MENU) WinDestroyWindow(HWNDFROMMP(mp2));
      break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      Record(hwnd, msg, mp1, mp2);
      // Commands stop here, while WM_MENUEND goes on to the default procedure.
      return MRFROMLONG(0);
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

Event MenuDesk::MenuEnd(USHORT id, HWND menu) const {
  return {kOwnerName, WM_MENUEND, test_support::Came::Sent, uiQueue(), id, menu};
}

// A posted message has no sending queue, hence NULLHANDLE. The mouse flag is mp2's high word: a
// mouse choice gives 65536 + CMDSRC_MENU.
Event MenuDesk::Command(USHORT id, bool mouse, ULONG msg) {
  return {kOwnerName, msg, test_support::Came::Posted,
          NULLHANDLE, id,  ULONG(LONGFROMMP(MPFROM2SHORT(CMDSRC_MENU, mouse ? 1 : 0)))};
}

MenuDesk::MenuDesk() {
  // The log outlives each fixture, so it is emptied before the new owner can receive anything.
  g_told.Clear();
  StartUi([](HAB hab) {
    return desk_ui::CreateOwner(hab, "MenuTestOwner", OwnerProc, sizeof(void*), kCols, kRows);
  });
}

HWND MenuDesk::PopupAt(ULONG id, int col, int row, ULONG fs, LONG idItem) {
  HWND menu = UiGet<HWND>([&] { return WinLoadMenu(owner(), NULLHANDLE, id); });
  EXPECT_NE(menu, NULLHANDLE);
  return PopupMenuAt(menu, col, row, fs, idItem);
}

HWND MenuDesk::PopupMenuAt(HWND menu, int col, int row, ULONG fs, LONG idItem) {
  BOOL shown = UiGet<BOOL>([&] {
    LONG x = 0, y = 0;
    plat::CellToPixel(owner(), col, row, &x, &y);
    return WinPopupMenu(owner(), owner(), menu, x, y, idItem, fs);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(desk.WaitIdle());
  return menu;
}

std::vector<Event> MenuDesk::Events() {
  desk.WaitIdle();
  return g_told.All();
}

void MenuDesk::ClearEvents() {
  // Waiting first keeps late messages of the previous step out of the emptied log.
  desk.WaitIdle();
  g_told.Clear();
}

}  // namespace menutest
