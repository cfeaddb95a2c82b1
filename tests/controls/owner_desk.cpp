#include "owner_desk.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include "window/internal.h"

namespace ownerdesk {
namespace {

constexpr ULONG kRunMsg = WM_USER + 7;  // mp1: the std::function<void()> to run on this thread

// What the owner saw, filled on the user-interface thread and read by the test.
struct Log {
  std::mutex mutex;  // guards the fields below
  std::vector<Notice> notices;
  int clicks = 0;
};
Log g_log;

std::string WindowText(HWND hwnd) {
  const LONG len = WinQueryWindowTextLength(hwnd);
  std::string text(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
  const LONG got = WinQueryWindowText(hwnd, len + 1, text.data());
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case kRunMsg:
      (*static_cast<std::function<void()>*>(PVOIDFROMMP(mp1)))();
      return MRFROMLONG(0);
    case WM_CONTROL: {
      const HWND from = HWNDFROMMP(mp2);
      Notice n{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), from, WindowText(from)};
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
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  desk.Start([&, this]() -> int {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "OwnerDeskOwner", OwnerProc, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, "OwnerDeskOwner", "owner", WS_VISIBLE, 0, 0,
                             kCols * plat::kCellW, kRows * plat::kCellH, NULLHANDLE, HWND_TOP, 1,
                             nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, w);
    {
      std::lock_guard<std::mutex> lock(m);
      owner_ = w;
      ready = true;
    }
    cv.notify_all();
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(w);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait_for(lock, std::chrono::seconds(10), [&] { return ready; });
  EXPECT_NE(owner_, NULLHANDLE) << "the owner window could not be made";
  lock.unlock();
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
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::function<void()> job = [&] {
    fn();
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_all();
  };
  ASSERT_TRUE(WinPostMsg(owner_, kRunMsg, MPFROMP(&job), MPVOID));
  std::unique_lock<std::mutex> lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
      << "the user-interface thread did not run the job";
}

void OwnerDesk::UiAsync(std::function<void()>* fn) {
  ASSERT_TRUE(WinPostMsg(owner_, kRunMsg, MPFROMP(fn), MPVOID));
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
  const plat::Surface s = desk.Screen();
  for (int r = 0; r < s.rows(); ++r) {
    std::u32string line;  // the row's characters, wide ones once
    std::vector<int> cols;
    for (int c = 0; c < s.cols(); ++c) {
      if (s.at(c, r).ch == 0) continue;
      line += s.at(c, r).ch;
      cols.push_back(c);
    }
    const size_t at = line.find(text);
    if (at != std::u32string::npos) {
      *col = cols[at];
      *row = r;
      return true;
    }
  }
  return false;
}

plat::Cell OwnerDesk::CellAt(int col, int row) {
  desk.WaitIdle();
  const plat::Surface s = desk.Screen();
  return s.Contains(col, row) ? s.at(col, row) : plat::Cell{};
}

std::string OwnerDesk::TextOf(HWND hwnd) {
  return UiGet<std::string>([&] { return WindowText(hwnd); });
}

}  // namespace ownerdesk
