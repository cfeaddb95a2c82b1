#include "owner_desk.h"

#include <mutex>
#include <ostream>

#include "core/control_class.h"
#include "core/paint_scope.h"
#include "display/headless/headless.h"
#include "support/desk_ui.h"
#include "support/ui_jobs.h"

namespace ownerdesk {
namespace {

// What the owner saw, filled on the user-interface thread and read by the test.
struct Log {
  std::mutex mutex;  // guards the fields below
  std::vector<Notice> notices;
  int clicks = 0;
};
Log g_log;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CONTROL: {
      const HWND from = HWNDFROMMP(mp2);
      Notice n{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), from, plat::WindowText(from)};
      std::lock_guard<std::mutex> lock(g_log.mutex);
      g_log.notices.push_back(n);
      return MRFROMLONG(0);
    }
    case WM_BUTTON1DOWN: {
      std::lock_guard<std::mutex> lock(g_log.mutex);
      ++g_log.clicks;
      return MRFROMLONG(TRUE);
    }
    case WM_PAINT: {
      plat::PaintScope ps(hwnd);
      if (ps.ok()) ps.surface().Fill(plat::Cell{U' ', plat::Role::Window});
      return MRFROMLONG(0);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Notice& n) {
  return os << "WM_CONTROL(id " << n.id << ", code 0x" << std::hex << n.code << std::dec
            << ", from " << n.from << ", text \"" << n.text << "\")";
}

OwnerDesk::OwnerDesk() {
  {
    std::lock_guard<std::mutex> lock(g_log.mutex);
    g_log.notices.clear();
    g_log.clicks = 0;
  }
  plat::HeadlessLog::Get().Clear();
  const desk_ui::UiWindows ui = desk_ui::StartUiThread(desk, [](HAB hab) {
    return desk_ui::CreateOwner(hab, "OwnerDeskOwner", OwnerProc, 0, kCols, kRows);
  });
  jobs_ = ui.jobs;
  owner_ = ui.made;
  EXPECT_NE(owner_, NULLHANDLE) << "the owner window could not be made";
  desk.WaitIdle();
}

OwnerDesk::~OwnerDesk() {
  if (owner_ != NULLHANDLE) WinPostMsg(owner_, WM_QUIT, MPVOID, MPVOID);
  int status = 0;
  EXPECT_TRUE(desk.Join(&status));
}

void OwnerDesk::Ui(const std::function<void()>& fn) {
  // Posted jobs run before queued input: what the user did so far is handled first.
  desk.WaitIdle();
  ASSERT_TRUE(test_support::RunJob(jobs_, fn));
}

void OwnerDesk::UiAsync(std::function<void()>* fn) {
  ASSERT_TRUE(test_support::PostJob(jobs_, [fn] { (*fn)(); }));
}

std::vector<Notice> OwnerDesk::Notices() {
  desk.WaitIdle();
  std::lock_guard<std::mutex> lock(g_log.mutex);
  return g_log.notices;
}

int OwnerDesk::Clicks() {
  desk.WaitIdle();
  std::lock_guard<std::mutex> lock(g_log.mutex);
  return g_log.clicks;
}

bool OwnerDesk::Find(std::u32string_view text, int* col, int* row) {
  desk.WaitIdle();
  return desk_ui::FindOnScreen(desk.Screen(), text, col, row);
}

plat::Cell OwnerDesk::CellAt(int col, int row) {
  desk.WaitIdle();
  return desk_ui::CellOnScreen(desk.Screen(), col, row);
}

std::string OwnerDesk::TextOf(HWND hwnd) {
  return UiGet<std::string>([&] { return plat::WindowText(hwnd); });
}

}  // namespace ownerdesk
