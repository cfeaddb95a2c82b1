#include "menu_fixture.h"

#include <ostream>

#include "core/geometry.h"
#include "support/desk_ui.h"
#include "support/ui_jobs.h"

namespace menutest {
namespace {

// The owner's record, filled on the user-interface thread and read by the test. Guarded by
// `mutex`.
struct Log {
  std::mutex mutex;
  std::vector<Event> events;
};
Log g_log;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_MENUEND: {
      {
        std::lock_guard lock(g_log.mutex);
        g_log.events.push_back({msg, SHORT1FROMMP(mp1), HWNDFROMMP(mp2), 0, 0});
      }
      if (SHORT1FROMMP(mp1) == FID_MENU) WinDestroyWindow(HWNDFROMMP(mp2));
      break;
    }
    case WM_COMMAND:
    case WM_SYSCOMMAND: {
      std::lock_guard lock(g_log.mutex);
      g_log.events.push_back(
          {msg, SHORT1FROMMP(mp1), NULLHANDLE, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
      return MRFROMLONG(0);
    }
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Event& e) {
  const char* name = e.msg == WM_MENUEND      ? "WM_MENUEND"
                     : e.msg == WM_COMMAND    ? "WM_COMMAND"
                     : e.msg == WM_SYSCOMMAND ? "WM_SYSCOMMAND"
                                              : "?";
  return os << name << "(" << e.id << ", menu " << e.menu << ", source " << e.source << ", mouse "
            << e.mouse << ")";
}

Event MenuEnd(USHORT id, HWND menu) { return {WM_MENUEND, id, menu, 0, 0}; }
Event Command(USHORT id, bool mouse, ULONG msg) {
  return {msg, id, NULLHANDLE, CMDSRC_MENU, static_cast<USHORT>(mouse ? 1 : 0)};
}

MenuDesk::MenuDesk() {
  {
    std::lock_guard lock(g_log.mutex);
    g_log.events.clear();
  }
  const desk_ui::UiWindows ui = desk_ui::StartUiThread(desk, [](HAB hab) {
    return desk_ui::CreateOwner(hab, "MenuTestOwner", OwnerProc, sizeof(void*), kCols, kRows);
  });
  jobs_ = ui.jobs;
  owner_ = ui.made;
  EXPECT_NE(owner_, NULLHANDLE) << "the owner window could not be made";
  desk.WaitIdle();
}

MenuDesk::~MenuDesk() {
  if (owner_ != NULLHANDLE) WinPostMsg(owner_, WM_QUIT, MPVOID, MPVOID);
  int status = 0;
  EXPECT_TRUE(desk.Join(&status));
}

void MenuDesk::Ui(const std::function<void()>& fn) { ASSERT_TRUE(test_support::RunJob(jobs_, fn)); }

HWND MenuDesk::PopupAt(ULONG id, int col, int row, ULONG fs, LONG idItem) {
  HWND menu = UiGet<HWND>([&] { return WinLoadMenu(owner_, NULLHANDLE, id); });
  EXPECT_NE(menu, NULLHANDLE);
  return PopupMenuAt(menu, col, row, fs, idItem);
}

HWND MenuDesk::PopupMenuAt(HWND menu, int col, int row, ULONG fs, LONG idItem) {
  BOOL shown = UiGet<BOOL>([&] {
    LONG x = 0, y = 0;
    plat::CellToPixel(owner_, col, row, &x, &y);
    return WinPopupMenu(owner_, owner_, menu, x, y, idItem, fs);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(desk.WaitIdle());
  return menu;
}

std::vector<Event> MenuDesk::Events() {
  desk.WaitIdle();
  std::lock_guard lock(g_log.mutex);
  return g_log.events;
}

void MenuDesk::ClearEvents() {
  desk.WaitIdle();
  std::lock_guard lock(g_log.mutex);
  g_log.events.clear();
}

bool MenuDesk::Find(std::u32string_view text, int* col, int* row) {
  desk.WaitIdle();
  return desk_ui::FindOnScreen(desk.Screen(), text, col, row);
}

plat::Cell MenuDesk::CellAt(int col, int row) {
  desk.WaitIdle();
  return desk_ui::CellOnScreen(desk.Screen(), col, row);
}

}  // namespace menutest
