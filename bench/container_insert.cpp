// Filling a container the way the directory scan does: 1,000,000 records allocated and inserted
// in batches of 100 from another thread through WinSendMsg (two cross-thread sends per batch).
// Reports records per second and the memory each record costs against the record's own size
// (goal: at most 1.25 times; the record here is the program's directory entry, 328 bytes).
#include <benchmark/benchmark.h>

#include <future>

#include "container_bench_util.h"

namespace {

using cnr_bench::Entry;

void BM_InsertFromAnotherThread(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  plat::testing::TestDesktop desk(120, 40);
  std::promise<HWND> made;
  auto cnrFuture = made.get_future();
  desk.Start([&made] {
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
  const HWND cnr = cnrFuture.get();
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  std::mt19937 rng(1);
  double bytesPerRecord = 0;
  for (auto _ : state) {
    const size_t heap0 = cnr_bench::HeapInUse();
    if (!cnr_bench::AddRecords(cnr, count, rng)) state.SkipWithError("insertion failed");
    state.PauseTiming();
    // Let the window draw once, as it would, so the row index is counted too.
    WinSendMsg(cnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0));
    DosSleep(500);
    bytesPerRecord = static_cast<double>(cnr_bench::HeapInUse() - heap0) / count;
    WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
    state.ResumeTiming();
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  state.counters["bytes/record"] = bytesPerRecord;
  state.counters["x record size"] = bytesPerRecord / sizeof(Entry);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  WinPostMsg(cnr, WM_QUIT, MPVOID, MPVOID);
  int status = 0;
  desk.Join(&status, 60000);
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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
