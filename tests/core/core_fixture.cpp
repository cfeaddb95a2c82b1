/*
 * Gives tests a thread with its own message queue, whose windows write what they receive to one
 * shared log. The window procedure records the arrival, offers the message to the test's hook, and
 * only then writes a readable line or falls back to the default. Work reaches the thread through
 * its job window. The log and the hook are global, so CoreTest resets them around a test.
 */
#include "core_fixture.h"

#include <memory>

namespace core_test {
namespace {

std::mutex g_hookMutex;
Hook g_hook;  // guarded by g_hookMutex

std::string NameOf(HWND hwnd) {
  char buf[64] = {};
  WinQueryWindowText(hwnd, sizeof buf, buf);
  return buf;
}

MRESULT EXPENTRY RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The hook is copied under the lock but called without it, so a hook may call SetHook or send a
  // message that re-enters this procedure without deadlocking.
  Hook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  const std::string name = msg == WM_CREATE
                               ? std::string(static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2))->pszText)
                               : NameOf(hwnd);
  const test_support::How how = test_support::HowItCame(hwnd, msg, mp1, mp2);
  TheLog().arrivals.Add({name, msg, how.came, how.from});
  MRESULT result = nullptr;
  // A hook that returns true ends the handling here: the arrival is already recorded, but no
  // readable line is written.
  if (hook && hook(hwnd, msg, mp1, mp2, &result)) return result;
  switch (msg) {
    case WM_CREATE:
      TheLog().Add(name + ":create");
      break;
    case WM_DESTROY:
      TheLog().Add(name + ":destroy");
      break;
    case WM_PAINT:
      TheLog().Add(name + ":paint");
      break;
    case WM_SIZE:
      TheLog().Add(name + ":size:" + std::to_string(SHORT1FROMMP(mp2)) + "x" +
                   std::to_string(SHORT2FROMMP(mp2)));
      break;
    case WM_CHAR:
      TheLog().Add(name + ":char:" + std::to_string(CHARMSG_CHR(mp2)));
      return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
      // The casts keep the sign, so a coordinate of 0xFFFF is logged as -1, not 65535.
      TheLog().Add(name + ":down:" + std::to_string(static_cast<SHORT>(SHORT1FROMMP(mp1))) + "," +
                   std::to_string(static_cast<SHORT>(SHORT2FROMMP(mp1))));
      return MRFROMLONG(TRUE);
    case kMsgEcho:
      return MRFROMLONG(LONGFROMMP(mp1) + 1);
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void Log::Add(std::string line) {
  std::lock_guard lock(mutex);
  lines.push_back(std::move(line));
}

std::vector<std::string> Log::Take() {
  std::lock_guard lock(mutex);
  std::vector<std::string> out;
  // Swapping under the lock empties the log in one step, so no line is lost or taken twice.
  out.swap(lines);
  return out;
}

bool Log::Has(const std::string& line) {
  std::lock_guard lock(mutex);
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

Log& TheLog() {
  static Log log;
  return log;
}

void SetHook(Hook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

UiThread::UiThread() {
  struct Ready {
    HAB hab;
    HMQ hmq;
    HWND runner;
  };
  std::promise<Ready> ready;
  auto started = ready.get_future();
  thread_ = std::thread([&ready] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    test_support::RecordOwnQueue(hmq);
    WinRegisterClass(hab, kRecorder, RecorderProc, 0, 12);
    const HWND runner = test_support::MakeJobWindow(hab);
    ready.set_value({hab, hmq, runner});
    test_support::RecordingLoop(hab, hmq);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  // The thread holds a reference to the local promise, so leaving the constructor early could
  // leave it dangling; a timeout ends the process instead.
  if (started.wait_for(kGuard) != std::future_status::ready) std::abort();
  const Ready r = started.get();
  hab_ = r.hab;
  hmq_ = r.hmq;
  runner_ = r.runner;
}

UiThread::~UiThread() {
  Quit();
  Join();
}

void UiThread::Quit() {
  if (!joined_) WinPostMsg(runner_, WM_QUIT, MPVOID, MPVOID);
}

// Blocks until the message loop ends, so Quit normally comes first. Later calls return at once,
// which lets a test join before the destructor does.
void UiThread::Join() {
  if (joined_) return;
  joined_ = true;
  thread_.join();
}

void UiThread::Run(const std::function<void()>& task) {
  ASSERT_TRUE(test_support::RunJob(runner_, task));
}

HWND UiThread::MakeWindow(const std::string& name, HWND parent, ULONG style, ULONG id) {
  return Get<HWND>([&] {
    return WinCreateWindow(parent, kRecorder, name.c_str(), style, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                           id, nullptr, nullptr);
  });
}

CoreTest::CoreTest() {
  TheLog().Take();
  TheLog().arrivals.Clear();
  SetHook(nullptr);
}

CoreTest::~CoreTest() { SetHook(nullptr); }

}  // namespace core_test
