// Sorting 200,000 top-level records with each of the program's comparators (NameCompare,
// DateCompare, DirCompare) through CM_SORTRECORD, beside std::stable_sort of the same records
// with the same comparator called through a pointer, as the container calls it, in the same run
// and from the order the container starts from (read from the container, prepared alike);
// the ratio is printed as a counter (goal: at most 1.05 times). Three times: when the level is as
// it was filled (the records and their nodes in memory order, as after a scan), when its order
// comes from an earlier sort (as when the user sorts again), and when it comes from records
// inserted one by one in an order unrelated to their memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "container_bench_util.h"

namespace {

using cnr_bench::Entry;

struct Comparator {
  const char* name;
  PFNCNRSORT pfn;
};
const Comparator kComparators[] = {
    {"NameCompare", NameCompare}, {"DateCompare", DateCompare}, {"DirCompare", DirCompare}};

// The order between iterations: by a hash of each record's address and a seed changed every
// time, so that no field a comparator reads is touched.
ULONG g_seed = 1;
ULONG ShuffleKey(PRECORDCORE r) {
  uint64_t x = reinterpret_cast<uintptr_t>(r) ^ (static_cast<uint64_t>(g_seed) << 32);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<ULONG>(x);
}
SHORT EXPENTRY ShuffleCompare(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const ULONG x = ShuffleKey(a);
  const ULONG y = ShuffleKey(b);
  return static_cast<SHORT>(x < y ? -1 : x > y ? 1 : 0);
}

// The comparison as the container gets it: a pointer the compiler cannot see through.
volatile PFNCNRSORT g_compare = NameCompare;

struct Fixture {
  explicit Fixture(size_t n) {
    cnr = ui.Container(CCS_MINIRECORDCORE, 120, 40);
    std::mt19937 names(7);
    cnr_bench::AddRecords(cnr, n, names);
    recs = ItemOrder();
  }
  ~Fixture() { WinDestroyWindow(cnr); }
  // The container's records in item order.
  std::vector<PRECORDCORE> ItemOrder() const {
    std::vector<PRECORDCORE> v;
    v.reserve(recs.size());
    for (void* r = PVOIDFROMMR(
             WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
         r; r = PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r),
                                       MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))) {
      v.push_back(static_cast<PRECORDCORE>(r));
    }
    return v;
  }
  enum Level { kFilled, kSorted, kReinserted };
  // Puts the container's records in the order the benchmark asks for: as filled (all taken out
  // and put back in the order of their memory, which is how the fill left them), by a sort, or
  // by taking them all out and putting them back one at a time in a shuffled order (the nodes
  // of an emptied container are handed out afresh, so that the links follow the nodes' memory
  // while the records they name lie anywhere, and no order is at hand from an earlier sort).
  void Shuffle(Level level) {
    ++g_seed;
    WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(ShuffleCompare)), MPVOID);
    if (level != kSorted) {
      WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, 0));
      std::vector<PRECORDCORE> order = recs;
      if (level == kFilled) {
        std::sort(order.begin(), order.end());
      } else {
        std::shuffle(order.begin(), order.end(), rng);
      }
      RECORDINSERT ri{
          sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
      for (PRECORDCORE r : order) {
        r->preccNextRecord = nullptr;
        WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
      }
    }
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration sorts the shuffled container through CM_SORTRECORD and then the same records,
// shuffled again, with std::stable_sort: the two meet the same load on a shared machine. The
// iteration's time is CM_SORTRECORD's; the counters give the medians of both and their ratio.
void BM_SortBesideStdStableSort(benchmark::State& state) {
  Fixture& f = Shared();
  const Comparator& c = kComparators[state.range(0)];
  const auto level = static_cast<Fixture::Level>(state.range(1));
  std::vector<double> cnrMs;
  std::vector<double> stdMs;
  for (auto _ : state) {
    f.Shuffle(level);
    auto t0 = std::chrono::steady_clock::now();
    WinSendMsg(f.cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(c.pfn)), MPVOID);
    cnrMs.push_back(MsSince(t0));
    state.SetIterationTime(cnrMs.back() / 1000);

    // From the order the container starts from when prepared the same way (read outside the
    // timing): for a filled level memory order, in which DirCompare's positions ascend in
    // each batch of 100.
    f.Shuffle(level);
    std::vector<PRECORDCORE> v = f.ItemOrder();
    g_compare = c.pfn;
    // Called through a pointer, as the container must call the program's function.
    const PFNCNRSORT fn = g_compare;
    t0 = std::chrono::steady_clock::now();
    std::stable_sort(v.begin(), v.end(),
                     [fn](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, nullptr) < 0; });
    benchmark::DoNotOptimize(v.data());
    stdMs.push_back(MsSince(t0));
  }
  static const char* const kLevels[] = {", as filled", ", after a sort", ", after reinsertion"};
  state.SetLabel(std::string(c.name) + kLevels[level]);
  state.counters["cnr_ms"] = Median(cnrMs);
  state.counters["stable_sort_ms"] = Median(stdMs);
  state.counters["ratio"] = Median(cnrMs) / Median(stdMs);  // goal: at most 1.05
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.recs.size()));
}
BENCHMARK(BM_SortBesideStdStableSort)
    ->ArgsProduct({{0, 1, 2}, {Fixture::kFilled, Fixture::kSorted, Fixture::kReinserted}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
