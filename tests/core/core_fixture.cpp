/*
 * Runs threads with a window-system message loop for the tests and records what their recorder
 * windows receive. Each loop notes the posted message it is dispatching in a thread-local, and the
 * window procedure compares its arguments with that note to tell a post from a send. It records
 * the arrival first, then offers the message to the hook, and only if the hook declines writes a
 * text line and answers. The log and the hook are shared by all threads, each under its own mutex,
 * so CoreTest clears both before a test body starts.
 */
#include "core_fixture.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace core_test {
namespace {

std::mutex g_hookMutex;
Hook g_hook;  // guarded by g_hookMutex

// Of this thread (a UiThread): its queue, and the posted message its loop is dispatching until
// the window it is for takes it.
thread_local HMQ t_queue = NULLHANDLE;
// Points at the loop's own QMSG, so it is set only around a dispatch.
thread_local const QMSG* t_posted = nullptr;

// How the message a recorder window is handling came to it.
Arrival ArrivalOf(const std::string& name, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Asked before the posted note, because another thread's send can be served while a posted
  // message is still being dispatched.
  if (const HMQ sender = plat::CurrentSenderQueue()) return {name, msg, Came::Sent, sender};
  const QMSG* q = t_posted;
  // All four fields must match: when a window passes a posted key on to its parent, the parent's
  // hwnd differs and that arrival counts as sent.
  if (q && q->hwnd == hwnd && q->msg == msg && q->mp1 == mp1 && q->mp2 == mp2) {
    t_posted = nullptr;  // what this window sends itself meanwhile is sent
    return {name, msg, Came::Posted, NULLHANDLE};
  }
  return {name, msg, Came::Sent, t_queue};
}

std::string NameOf(HWND hwnd) {
  char buf[64] = {};
  WinQueryWindowText(hwnd, sizeof buf, buf);
  return buf;
}

MRESULT EXPENTRY RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The hook is copied under the lock and called outside it, so it may send messages to other
  // recorder windows without locking the mutex twice.
  Hook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  // During WM_CREATE the name comes from the creation data, so a recorder window must be created
  // with a non-null text.
  const std::string name = msg == WM_CREATE
                               ? std::string(static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2))->pszText)
                               : NameOf(hwnd);
  TheLog().Arrived(ArrivalOf(name, hwnd, msg, mp1, mp2));
  MRESULT result = nullptr;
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
      // The casts keep the sign: a coordinate of 0xFFFF, left of or below the window, is logged as
      // -1.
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

void Log::Arrived(Arrival a) {
  std::lock_guard lock(mutex);
  arrivals.push_back(std::move(a));
}

// An empty list matches nothing and simply clears the record, as CoreTest's constructor uses it.
std::vector<Arrival> Log::TakeArrivals(std::initializer_list<ULONG> msgs) {
  std::lock_guard lock(mutex);
  std::vector<Arrival> out;
  for (Arrival& a : arrivals) {
    if (std::find(msgs.begin(), msgs.end(), a.msg) != msgs.end()) out.push_back(std::move(a));
  }
  arrivals.clear();
  return out;
}

void PrintTo(const Arrival& a, std::ostream* os) {
  const char* name = a.msg == WM_ACTIVATE   ? "WM_ACTIVATE"
                     : a.msg == WM_SETFOCUS ? "WM_SETFOCUS"
                                            : nullptr;
  *os << a.window << ":";
  if (name) {
    *os << name;
  } else {
    *os << "0x" << std::hex << a.msg << std::dec;
  }
  if (a.came == Came::Posted) {
    *os << " posted";
  } else {
    *os << " sent by queue " << a.from;
  }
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
    t_queue = hmq;
    WinRegisterClass(hab, kRecorder, RecorderProc, 0, 12);
    const HWND runner = test_support::MakeJobWindow(hab);
    ready.set_value({hab, hmq, runner});
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
      t_posted = &qmsg;
      WinDispatchMsg(hab, &qmsg);
      t_posted = nullptr;
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  // Aborts instead of returning, because the thread still refers to the promise on this stack.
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

void UiThread::Join() {
  // Makes a second call harmless, so a test may join early and the destructor can still call Join.
  if (joined_) return;
  joined_ = true;
  thread_.join();
}

void UiThread::Run(const std::function<void()>& task) {
  // A failed assertion leaves only Run, not the test, and Get then returns a value-initialized T,
  // such as a null handle.
  ASSERT_TRUE(test_support::RunJob(runner_, task));
}

HWND UiThread::MakeWindow(const std::string& name, HWND parent, ULONG style, ULONG id) {
  // Created in a job because a window belongs to the thread that creates it, whose loop then
  // dispatches its messages.
  return Get<HWND>([&] {
    return WinCreateWindow(parent, kRecorder, name.c_str(), style, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                           id, nullptr, nullptr);
  });
}

CoreTest::CoreTest() {
  TheLog().Take();
  TheLog().TakeArrivals({});
  SetHook(nullptr);
}

// Runs before the desk member is destroyed, so no hook is left in place while the desktop goes
// down.
CoreTest::~CoreTest() { SetHook(nullptr); }

}  // namespace core_test
