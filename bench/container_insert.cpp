// Filling a container the way the directory scan does: 1,000,000 records allocated and inserted
// in batches of 100 from another thread through WinSendMsg (two cross-thread sends per batch).
// Reports records per second and the memory each record costs against the record's own size
// (goal: at most 1.15 times at the peak; the record here is the program's directory entry, 328
// bytes): the heap in use after the fill (the records and the indexes; the container's nodes are
// mapped outside the heap), and the process's resident memory after the fill and
// at its highest until all records are freed again (VmRSS, VmHWM), both less what was resident
// before the fill. The resident figures
// come from a fresh process of this benchmark (the same fill, once), whose high-water mark
// starts at the fill, not at whatever the benchmark's repetitions left behind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "container_bench_util.h"

namespace {

using cnr_bench::Entry;

constexpr char kResidentChild[] = "--resident-child";

// A kB figure of /proc/self/status ("VmRSS", "VmHWM"), in bytes; 0 when missing.
size_t StatusBytes(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t kb = 0;
  const size_t len = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, len) == 0 && line[len] == ':') {
      kb = std::strtoull(line + len + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

// A container on a user-interface thread of its own, as the program's window has it, with the
// calling thread set up to send to it.
class ContainerThread {
 public:
  ContainerThread() : desk_(120, 40) {
    std::promise<HWND> made;
    auto cnrFuture = made.get_future();
    desk_.Start([&made] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      const HWND cnr =
          WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "", WS_VISIBLE | CCS_MINIRECORDCORE, 0, 0,
                          120 * 8, 40 * 16, NULLHANDLE, HWND_TOP, 30, nullptr, nullptr);
      CNRINFO ci{};
      ci.cb = sizeof ci;
      ci.flWindowAttr = CV_TREE | CV_ICON | CA_TREELINE;
      WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR));
      made.set_value(cnr);
      QMSG q;
      while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
      WinDestroyWindow(cnr);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
      return 0;
    });
    cnr_ = cnrFuture.get();
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
  }
  ~ContainerThread() {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    WinPostMsg(cnr_, WM_QUIT, MPVOID, MPVOID);
    int status = 0;
    desk_.Join(&status, 60000);
  }
  ContainerThread(const ContainerThread&) = delete;
  ContainerThread& operator=(const ContainerThread&) = delete;
  HWND cnr() const { return cnr_; }
  // Lets the window draw once, as it would, so that the row index is counted too.
  void Draw() {
    WinSendMsg(cnr_, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0));
    DosSleep(500);
  }

 private:
  plat::testing::TestDesktop desk_;
  HWND cnr_ = NULLHANDLE;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

// The fresh process: one fill of `count` records, drawn, then all removed and freed; prints the
// resident bytes per record after the fill and the highest over all of it (the removal makes
// lists of what it takes out).
int ResidentChild(size_t count) {
  ContainerThread t;
  std::mt19937 rng(1);
  const size_t before = StatusBytes("VmRSS");
  if (!cnr_bench::AddRecords(t.cnr(), count, rng)) return 1;
  t.Draw();
  const size_t after = StatusBytes("VmRSS");
  WinSendMsg(t.cnr(), CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
  const size_t peak = StatusBytes("VmHWM");
  std::printf("%.3f %.3f\n", static_cast<double>(after - before) / static_cast<double>(count),
              static_cast<double>(peak - before) / static_cast<double>(count));
  return 0;
}

// Runs ResidentChild in a fresh process of this program; false when that failed.
bool ResidentPerRecord(size_t count, double* steady, double* peak) {
  char exe[4096];
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) return false;
  exe[len] = 0;
  const std::string cmd = std::string(exe) + " " + kResidentChild + " " + std::to_string(count);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  const bool read = std::fscanf(p, "%lf %lf", steady, peak) == 2;
  return pclose(p) == 0 && read;
}

void BM_InsertFromAnotherThread(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  double residentSteady = 0;
  double residentPeak = 0;
  if (!ResidentPerRecord(count, &residentSteady, &residentPeak)) {
    state.SkipWithError("the resident-memory process failed");
    return;
  }
  ContainerThread t;
  std::mt19937 rng(1);
  double bytesPerRecord = 0;
  for (auto _ : state) {
    const size_t heap0 = cnr_bench::HeapInUse();
    if (!cnr_bench::AddRecords(t.cnr(), count, rng)) state.SkipWithError("insertion failed");
    state.PauseTiming();
    t.Draw();
    bytesPerRecord = static_cast<double>(cnr_bench::HeapInUse() - heap0) / count;
    WinSendMsg(t.cnr(), CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
    state.ResumeTiming();
  }
  const double size = sizeof(Entry);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  state.counters["heap B/rec"] = bytesPerRecord;
  state.counters["heap x"] = bytesPerRecord / size;
  state.counters["RSS B/rec"] = residentSteady;
  state.counters["RSS x"] = residentSteady / size;
  state.counters["peak RSS B/rec"] = residentPeak;
  state.counters["peak RSS x"] = residentPeak / size;  // goal: at most 1.15
}
// Real time: the work is shared by the sending thread and the user-interface thread.
BENCHMARK(BM_InsertFromAnotherThread)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // One heap arena for every thread, so the heap statistics see the user-interface thread's
  // allocations too.
  mallopt(M_ARENA_MAX, 1);
  if (argc == 3 && std::strcmp(argv[1], kResidentChild) == 0) {
    return ResidentChild(std::strtoull(argv[2], nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
