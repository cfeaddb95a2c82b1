#include "menu_fixture.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <ostream>

namespace menutest {
namespace {

constexpr ULONG kRunMsg = WM_USER + 1;  // mp1: the std::function to run on this thread

// The owner's record, filled on the user-interface thread and read by the test. Guarded by
// `mutex`.
struct Log {
  std::mutex mutex;
  std::vector<Event> events;
};
Log g_log;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case kRunMsg:
      (*static_cast<std::function<void()>*>(PVOIDFROMMP(mp1)))();
      return MRFROMLONG(0);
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
  // Shared with the user-interface thread, which outlives this constructor.
  auto made = std::make_shared<std::promise<HWND>>();
  std::future<HWND> owner = made->get_future();
  desk.Start([made]() -> int {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "MenuTestOwner", OwnerProc, 0, sizeof(void*));
    HWND w = WinCreateWindow(HWND_DESKTOP, "MenuTestOwner", "owner", WS_VISIBLE, 0, 0,
                             kCols * plat::kCellW, kRows * plat::kCellH, NULLHANDLE, HWND_TOP, 1,
                             nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, w);
    made->set_value(w);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(w);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
  });
  if (owner.wait_for(std::chrono::seconds(10)) == std::future_status::ready) owner_ = owner.get();
  EXPECT_NE(owner_, NULLHANDLE) << "the owner window could not be made";
  desk.WaitIdle();
}

MenuDesk::~MenuDesk() {
  if (owner_ != NULLHANDLE) WinPostMsg(owner_, WM_QUIT, MPVOID, MPVOID);
  int status = 0;
  EXPECT_TRUE(desk.Join(&status));
}

void MenuDesk::Ui(const std::function<void()>& fn) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::function<void()> job = [&] {
    fn();
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  };
  ASSERT_TRUE(WinPostMsg(owner_, kRunMsg, MPFROMP(&job), MPVOID));
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
      << "the user-interface thread did not run the job";
}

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
  plat::Surface s = desk.Screen();
  for (int r = 0; r < s.rows(); ++r) {
    std::u32string line;
    for (int c = 0; c < s.cols(); ++c) line += s.at(c, r).ch;
    size_t at = line.find(text);
    if (at != std::u32string::npos) {
      *col = static_cast<int>(at);
      *row = r;
      return true;
    }
  }
  return false;
}

plat::Cell MenuDesk::CellAt(int col, int row) {
  desk.WaitIdle();
  plat::Surface s = desk.Screen();
  return s.Contains(col, row) ? s.at(col, row) : plat::Cell{};
}

}  // namespace menutest
