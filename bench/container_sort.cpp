// Sorting 200,000 top-level records by a byte-wise name comparison through CM_SORTRECORD, beside
// std::stable_sort of the same records with the same comparison function, called through a
// pointer as the container calls it (goal: at most 1.3 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "container_bench_util.h"

namespace {

using cnr_bench::Entry;

// The program's NameCompare: unsigned bytes up to the first terminator.
SHORT EXPENTRY NameCompare(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const UCHAR* x = reinterpret_cast<Entry*>(a)->szFileName;
  const UCHAR* y = reinterpret_cast<Entry*>(b)->szFileName;
  while (*x && *x == *y) ++x, ++y;
  return static_cast<SHORT>(*x < *y ? -1 : *x > *y ? 1 : 0);
}

// A comparison by a fresh random key, to undo the previous sort between iterations.
SHORT EXPENTRY ShuffleCompare(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const LONG x = reinterpret_cast<Entry*>(a)->iDirPosition;
  const LONG y = reinterpret_cast<Entry*>(b)->iDirPosition;
  return static_cast<SHORT>(x < y ? -1 : x > y ? 1 : 0);
}

// The comparison as the container gets it: a pointer the compiler cannot see through.
volatile PFNCNRSORT g_compare = NameCompare;

struct Fixture {
  explicit Fixture(size_t n) {
    cnr = ui.Container(CCS_MINIRECORDCORE, 120, 40);
    std::mt19937 names(7);
    cnr_bench::AddRecords(cnr, n, names);
    for (void* r = PVOIDFROMMR(
             WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
         r; r = PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r),
                                       MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))) {
      recs.push_back(static_cast<PRECORDCORE>(r));
    }
  }
  ~Fixture() { WinDestroyWindow(cnr); }
  void Shuffle() {
    for (PRECORDCORE r : recs) reinterpret_cast<Entry*>(r)->iDirPosition = static_cast<LONG>(rng());
    WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(ShuffleCompare)), MPVOID);
    std::shuffle(recs.begin(), recs.end(), rng);
  }
  cnr_bench::LocalUi ui;
  HWND cnr = NULLHANDLE;
  std::vector<PRECORDCORE> recs;
  std::mt19937 rng{11};
};

Fixture& Shared() {
  static Fixture f(200000);
  return f;
}

void BM_CmSortRecord(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.Shuffle();
    state.ResumeTiming();
    WinSendMsg(f.cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(NameCompare)), MPVOID);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.recs.size()));
}
BENCHMARK(BM_CmSortRecord)->Unit(benchmark::kMillisecond);

void BM_StdStableSort(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.Shuffle();
    std::vector<PRECORDCORE> v = f.recs;
    // Called through a pointer, as the container must call the program's function.
    const PFNCNRSORT fn = g_compare;
    state.ResumeTiming();
    std::stable_sort(v.begin(), v.end(),
                     [fn](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, nullptr) < 0; });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.recs.size()));
}
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
