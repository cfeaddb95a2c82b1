// The round trip of a cross-thread WinSendMsg (the population thread's every container call),
// beside the floor of any such design: a raw condition-variable ping-pong between two threads
// with the same shape (the caller wakes the callee under the callee's lock, the callee answers
// under the caller's). The goal is a send within 1.5 times the floor; the ratio is printed at the
// end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "pmapi.h"
#include "test_desktop.h"

namespace {

constexpr PCSZ kEchoClass = "BenchEcho";

MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) return MRFROMLONG(LONGFROMMP(mp1) + 1);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A receiving thread with a window that answers WM_USER with mp1 + 1.
class Receiver {
 public:
  Receiver() {
    std::promise<HWND> made;
    auto ready = made.get_future();
    thread_ = std::thread([&made] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      WinRegisterClass(hab, kEchoClass, EchoProc, 0, 0);
      made.set_value(WinCreateWindow(HWND_OBJECT, kEchoClass, "", 0, 0, 0, 0, 0, NULLHANDLE,
                                     HWND_TOP, 0, nullptr, nullptr));
      QMSG q;
      while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    hwnd_ = ready.get();
  }
  ~Receiver() {
    WinPostMsg(hwnd_, WM_QUIT, MPVOID, MPVOID);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_ = NULLHANDLE;
};

void BM_CrossThreadSend(benchmark::State& state) {
  Receiver receiver;
  // The sender has a queue of its own, as the population thread does.
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  ULONG i = 0;
  for (auto _ : state) {
    const ULONG r = LONGFROMMR(WinSendMsg(receiver.hwnd(), WM_USER, MPFROMLONG(i), MPVOID));
    if (r != i + 1) state.SkipWithError("wrong answer");
    ++i;
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}
BENCHMARK(BM_CrossThreadSend)->UseRealTime();

// The floor: the same hand-over with nothing else.
struct Side {
  std::mutex mutex;
  std::condition_variable cv;
  bool flag = false;
  ULONG value = 0;
};

void BM_CondVarPingPong(benchmark::State& state) {
  Side callee, caller;
  std::atomic<bool> stop{false};
  std::thread responder([&] {
    for (;;) {
      ULONG v = 0;
      {
        std::unique_lock lock(callee.mutex);
        callee.cv.wait(lock, [&] { return callee.flag || stop; });
        if (!callee.flag) return;
        callee.flag = false;
        v = callee.value;
      }
      std::lock_guard lock(caller.mutex);
      caller.value = v + 1;
      caller.flag = true;
      caller.cv.notify_one();
    }
  });
  ULONG i = 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(callee.mutex);
      callee.value = i;
      callee.flag = true;
    }
    callee.cv.notify_one();
    std::unique_lock lock(caller.mutex);
    caller.cv.wait(lock, [&] { return caller.flag; });
    caller.flag = false;
    if (caller.value != i + 1) state.SkipWithError("wrong answer");
    ++i;
  }
  {
    std::lock_guard lock(callee.mutex);
    stop = true;
  }
  callee.cv.notify_one();
  responder.join();
}
BENCHMARK(BM_CondVarPingPong)->UseRealTime();

// Prints as usual and remembers each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatio() const {
    auto find = [&](const std::string& prefix) {
      for (const auto& [name, t] : times_) {
        if (name.rfind(prefix, 0) == 0) return t;
      }
      return 0.0;
    };
    const double send = find("BM_CrossThreadSend");
    const double floor = find("BM_CondVarPingPong");
    if (send > 0 && floor > 0) {
      std::printf("send round trip / condition-variable floor = %.2f (goal: at most 1.50)\n",
                  send / floor);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  plat::testing::TestDesktop desk(80, 25);  // a headless screen for the window system
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
