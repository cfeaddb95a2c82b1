// The round trip of a cross-thread WinSendMsg (the population thread's every container call),
// beside two anchors measured in the same run: a condition-variable ping-pong and a
// spin-then-yield handoff between two threads. Each runs unpinned and with both threads on one
// processor; the anchors are the same code in both placements.
//
// The CPU column is the whole process's processor time (every thread: the sender, the receiver,
// and the idle display thread of the headless desktop) per round trip. The counters beside it
// are per round trip too: context switches of the process and futex calls (when the kernel lets
// us count them; see process_counters.h), and for the sends the share of round trips answered on
// the sender's own processor.
//
// Two more show what waiting costs: a send whose answer takes 2 ms (the sender must not burn
// the 2 ms), and the scan's pattern per directory (a 5 ms pause, two sends, one post), whose
// counters are per directory.
//
// At the end it prints each ratio of a send to the anchors of the same placement (of the medians
// with --benchmark_repetitions); the goal is a send within 2 times the spin-then-yield handoff.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "pmapi.h"
#include "process_counters.h"
#include "test_desktop.h"

namespace {

using bench_counters::ProcessCounters;

constexpr PCSZ kEchoClass = "BenchEcho";
constexpr ULONG kMsgEcho = WM_USER;          // answers mp1 + 1
constexpr ULONG kMsgSlowEcho = WM_USER + 1;  // the same, after 2 ms
constexpr ULONG kMsgTitle = WM_USER + 2;     // posted; does nothing
constexpr auto kSlowAnswer = std::chrono::milliseconds(2);
constexpr auto kDirectoryPause = std::chrono::milliseconds(5);  // the scan's pause per directory

// Round trips whose answer ran on the processor the send came from: the receiver's count, read by
// the sender once the run is over.
std::atomic<long> g_answeredOnSendersCpu{0};

// The echo messages carry the sender's processor in mp2.
void NoteWhereAnswered(MPARAM mp2) {
  if (sched_getcpu() == static_cast<int>(LONGFROMMP(mp2))) {
    g_answeredOnSendersCpu.fetch_add(1, std::memory_order_relaxed);
  }
}

MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == kMsgEcho || msg == kMsgSlowEcho) NoteWhereAnswered(mp2);
  switch (msg) {
    case kMsgSlowEcho:
      std::this_thread::sleep_for(kSlowAnswer);
      [[fallthrough]];
    case kMsgEcho:
      return MRFROMLONG(LONGFROMMP(mp1) + 1);
    case kMsgTitle:
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Where the two threads of a benchmark run.
enum class Placement { Unpinned, OneCpu };

// Pins the calling thread to one processor for the scope's life (nothing when unpinned).
class PinScope {
 public:
  PinScope(Placement placement, int cpu) {
    if (placement != Placement::OneCpu) return;
    pinned_ = pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = pinned_ && pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  }
  ~PinScope() {
    if (pinned_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }
  PinScope(const PinScope&) = delete;
  PinScope& operator=(const PinScope&) = delete;

 private:
  cpu_set_t saved_{};
  bool pinned_ = false;
};

// The processor both threads share when pinned: the one the benchmark started on.
int SharedCpu() {
  static const int cpu = sched_getcpu();
  return cpu;
}

// Sets the run's per-iteration counters from what the process spent during it.
void ReportCounters(benchmark::State& state, const ProcessCounters& spent) {
  using benchmark::Counter;
  state.counters["switches"] =
      Counter(static_cast<double>(spent.switches), Counter::kAvgIterations);
  if (spent.futexCalls >= 0) {
    state.counters["futex"] =
        Counter(static_cast<double>(spent.futexCalls), Counter::kAvgIterations);
  }
}

// A receiving thread blocked in WinGetMsg, with a window that answers the echo messages.
class Receiver {
 public:
  explicit Receiver(Placement placement) {
    std::promise<HWND> made;
    auto ready = made.get_future();
    thread_ = std::thread([&made, placement] {
      const PinScope pin(placement, SharedCpu());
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
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_ = NULLHANDLE;
};

// The sending side: a thread with a queue of its own, as the population thread has.
class Sender {
 public:
  Sender() : hab_(WinInitialize(0)), hmq_(WinCreateMsgQueue(hab_, 0)) {}
  ~Sender() {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

 private:
  HAB hab_;
  HMQ hmq_;
};

bool Echoes(HWND to, ULONG msg, ULONG i) {
  const MPARAM cpu = MPFROMLONG(sched_getcpu());
  return static_cast<ULONG>(LONGFROMMR(WinSendMsg(to, msg, MPFROMLONG(i), cpu))) == i + 1;
}

// Sends `msg` back to back; with kMsgSlowEcho the CPU column shows what waiting for a slow answer
// costs (the sender must not burn the time it waits).
void BM_Send(benchmark::State& state, Placement placement, ULONG msg) {
  const PinScope pin(placement, SharedCpu());
  Receiver receiver(placement);
  const Sender sender;
  ULONG i = 0;
  g_answeredOnSendersCpu = 0;
  const ProcessCounters before = ProcessCounters::Now();
  for (auto _ : state) {
    if (!Echoes(receiver.hwnd(), msg, i++)) state.SkipWithError("wrong answer");
  }
  ReportCounters(state, ProcessCounters::Now() - before);
  // Unpinned, the share of round trips the scheduler ran on one processor: those cost what a
  // pinned one does.
  state.counters["same_cpu"] = benchmark::Counter(static_cast<double>(g_answeredOnSendersCpu),
                                                  benchmark::Counter::kAvgIterations);
}

// One directory of the scan, as the platform sees it: the pause, the allocation and the insertion
// (two sends), the title (one post). Both threads have slept through the pause when it begins.
void BM_DirectoryPattern(benchmark::State& state) {
  Receiver receiver(Placement::Unpinned);
  const Sender sender;
  ULONG i = 0;
  const ProcessCounters before = ProcessCounters::Now();
  for (auto _ : state) {
    std::this_thread::sleep_for(kDirectoryPause);
    if (!Echoes(receiver.hwnd(), kMsgEcho, i++) || !Echoes(receiver.hwnd(), kMsgEcho, i++)) {
      state.SkipWithError("wrong answer");
    }
    WinPostMsg(receiver.hwnd(), kMsgTitle, MPVOID, MPVOID);
  }
  ReportCounters(state, ProcessCounters::Now() - before);
}

// ---------------------------------------------------------------- the anchors
// Where the two directions of a handoff live. A real handoff between two threads (the queue's
// arriving sends and its doorbell against the sender's packet) never shares a cache line, so the
// anchor keeps its two directions apart; side by side on one line (as two small objects on the
// stack fall), each side's write brings the line the other one polls, and the anchor is faster
// than any real handoff. Both are measured.
enum class Lines { Separate, Shared };

template <class Side, Lines kLines>
struct HandoffPair;

template <class Side>
struct HandoffPair<Side, Lines::Separate> {
  alignas(64) Side request;
  alignas(64) Side answer;
};

template <class Side>
struct alignas(64) HandoffPair<Side, Lines::Shared> {
  Side request;
  Side answer;
};

// One request and its answer, handed between two threads; `Side` says how a thread waits for its
// turn and wakes the other. The responder answers value + 1 until told to stop.
template <class Side, Lines kLines>
void BM_Handoff(benchmark::State& state, Placement placement) {
  const PinScope pin(placement, SharedCpu());
  HandoffPair<Side, kLines> pair;
  Side& request = pair.request;
  Side& answer = pair.answer;
  static_assert(kLines == Lines::Separate || sizeof(pair) == 64, "both sides on one cache line");
  std::thread responder([&] {
    const PinScope responderPin(placement, SharedCpu());
    for (;;) {
      const ULONG v = request.Take();
      if (v == Side::kStop) return;
      answer.Give(v + 1);
    }
  });
  ULONG i = 0;
  const ProcessCounters before = ProcessCounters::Now();
  for (auto _ : state) {
    request.Give(i);
    if (answer.Take() != i + 1) state.SkipWithError("wrong answer");
    ++i;
  }
  ReportCounters(state, ProcessCounters::Now() - before);
  request.Give(Side::kStop);
  responder.join();
}

// The classic: a flag under a mutex, a condition variable to wait on.
class CondVarSide {
 public:
  static constexpr ULONG kStop = ~ULONG{0};
  void Give(ULONG v) {
    {
      const std::lock_guard lock(mutex_);
      value_ = v;
      full_ = true;
    }
    cv_.notify_one();
  }
  ULONG Take() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return full_; });
    full_ = false;
    return value_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool full_ = false;  // under mutex_
  ULONG value_ = 0;    // under mutex_
};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins a little, then yields until the value comes; never sleeps.
class SpinYieldSide {
 public:
  static constexpr ULONG kStop = ~ULONG{0};
  static constexpr int kSpins = 100;
  void Give(ULONG v) {
    value_.store(v, std::memory_order_relaxed);
    full_.store(true, std::memory_order_release);
  }
  ULONG Take() {
    for (int spins = 0; !full_.load(std::memory_order_acquire); ++spins) {
      if (spins < kSpins) {
        CpuRelax();
      } else {
        sched_yield();
      }
    }
    full_.store(false, std::memory_order_relaxed);
    return value_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<bool> full_{false};
  std::atomic<ULONG> value_{0};
};

// ---------------------------------------------------------------- registration and ratios
const char* NameOf(Placement p) { return p == Placement::OneCpu ? "one_cpu" : "unpinned"; }

void RegisterAll() {
  for (const Placement p : {Placement::Unpinned, Placement::OneCpu}) {
    const std::string where = NameOf(p);
    benchmark::RegisterBenchmark(("send/" + where).c_str(), BM_Send, p, kMsgEcho)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark(("spin_yield/" + where).c_str(),
                                 BM_Handoff<SpinYieldSide, Lines::Separate>, p)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark(("spin_yield_one_line/" + where).c_str(),
                                 BM_Handoff<SpinYieldSide, Lines::Shared>, p)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark(("condvar/" + where).c_str(),
                                 BM_Handoff<CondVarSide, Lines::Separate>, p)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("send_slow_answer", BM_Send, Placement::Unpinned, kMsgSlowEcho)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("directory_pattern", BM_DirectoryPattern)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

// Prints as usual and remembers each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // One run each, or the median of the repetitions when they are asked for.
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if ((single || median) && r.iterations > 0) {
        times_[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios() const {
    for (const Placement p : {Placement::Unpinned, Placement::OneCpu}) {
      const std::string where = NameOf(p);
      const double send = Find("send/" + where);
      const double spin = Find("spin_yield/" + where);
      const double spinOneLine = Find("spin_yield_one_line/" + where);
      const double cv = Find("condvar/" + where);
      if (send <= 0) continue;
      if (spin > 0) {
        std::printf("%-8s send / spin-then-yield handoff = %5.2f (goal: at most 2.00)\n",
                    where.c_str(), send / spin);
      }
      if (spinOneLine > 0) {
        std::printf("%-8s send / spin-then-yield, both directions on one cache line = %5.2f\n",
                    where.c_str(), send / spinOneLine);
      }
      if (cv > 0) {
        std::printf("%-8s send / condition-variable ping-pong = %5.2f\n", where.c_str(), send / cv);
      }
    }
    if (bench_counters::FutexCounter::Read() < 0) {
      std::printf("(futex calls not counted: perf_event_open of the syscall tracepoint refused)\n");
    }
  }

 private:
  double Find(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  bench_counters::FutexCounter::Open();     // before any thread it should count
  plat::testing::TestDesktop desk(80, 25);  // a headless screen for the window system
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
