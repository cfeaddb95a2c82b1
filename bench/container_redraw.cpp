// The redraw after records change away from the end, at 1,000 and at 1,000,000 records in every
// view: 100 records removed from the middle, 100 inserted in the middle, 100 inserted at the
// start, each followed by the frame that shows the result. What is drawn is one screen, so a
// change should cost what it changes plus what is visible (and a logarithm of the count): both
// sizes should take the same time within noise. The change is undone outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

#include "container_bench_util.h"

namespace {

using cnr_bench::Entry;

constexpr ULONG kChanged = 100;

enum Change : int64_t { kRemoveMiddle, kInsertMiddle, kInsertStart };
const char* const kChangeNames[] = {"remove 100 in the middle", "insert 100 in the middle",
                                    "insert 100 at the start"};

// The top-level record `index` records from the first, by the records' own links.
PRECORDCORE RecordAt(HWND cnr, size_t index) {
  auto* rec = static_cast<PRECORDCORE>(
      PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
  for (size_t i = 0; rec && i < index; ++i) {
    rec = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(rec), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
  }
  return rec;
}

// Links the records into a chain for CM_INSERTRECORD.
void Chain(std::vector<PRECORDCORE>& recs) {
  for (size_t i = 0; i < recs.size(); ++i) {
    recs[i]->preccNextRecord = i + 1 < recs.size() ? recs[i + 1] : nullptr;
  }
}

bool Insert(HWND cnr, std::vector<PRECORDCORE>& recs, PRECORDCORE after) {
  Chain(recs);
  RECORDINSERT ri{sizeof(RECORDINSERT), after, nullptr, TRUE, CMA_TOP, kChanged};
  return WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(recs[0]), MPFROMP(&ri)) != 0;
}

bool Remove(HWND cnr, std::vector<PRECORDCORE>& recs) {
  return LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(recs.data()),
                               MPFROM2SHORT(kChanged, CMA_INVALIDATE))) >= 0;
}

void BM_RedrawAfterChange(benchmark::State& state) {
  std::string label;
  const HWND cnr = cnr_bench::InView(state.range(0), state.range(1), &label);
  const auto change = static_cast<Change>(state.range(2));
  const size_t middle = static_cast<size_t>(state.range(1)) / 2;
  std::vector<PRECORDCORE> recs;
  PRECORDCORE after = nullptr;
  if (change == kRemoveMiddle) {
    for (PRECORDCORE r = RecordAt(cnr, middle); r && recs.size() < kChanged;) {
      recs.push_back(r);
      r = static_cast<PRECORDCORE>(PVOIDFROMMR(
          WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
    }
    after = RecordAt(cnr, middle - 1);
  } else {
    auto* first = static_cast<Entry*>(PVOIDFROMMR(
        WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(cnr_bench::kExtra), MPFROMLONG(kChanged))));
    std::mt19937 rng(5);
    LONG pos = 0;
    cnr_bench::Fill(first, rng, &pos);
    for (auto* e = first; e; e = reinterpret_cast<Entry*>(e->rc.preccNextRecord)) {
      recs.push_back(reinterpret_cast<PRECORDCORE>(e));
    }
    after =
        change == kInsertStart ? reinterpret_cast<PRECORDCORE>(CMA_FIRST) : RecordAt(cnr, middle);
  }
  if (recs.size() != kChanged || !after) {
    state.SkipWithError("no records to change");
    return;
  }
  WinUpdateWindow(cnr);
  for (auto _ : state) {
    const bool ok = change == kRemoveMiddle ? Remove(cnr, recs) : Insert(cnr, recs, after);
    WinUpdateWindow(cnr);
    state.PauseTiming();
    const bool undone = change == kRemoveMiddle ? Insert(cnr, recs, after) : Remove(cnr, recs);
    WinUpdateWindow(cnr);
    state.ResumeTiming();
    if (!ok || !undone) {
      state.SkipWithError("the change failed");
      break;
    }
  }
  if (change != kRemoveMiddle) {
    WinSendMsg(cnr, CM_FREERECORD, MPFROMP(recs.data()), MPFROMLONG(kChanged));
  }
  state.SetLabel(label + ", " + kChangeNames[change]);
}
BENCHMARK(BM_RedrawAfterChange)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 1000000}, {kRemoveMiddle, kInsertMiddle, kInsertStart}})
    ->Unit(benchmark::kMicrosecond);

// Prints as usual, then each view's and change's time at 1,000,000 records against 1,000.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0 || r.error_occurred) continue;
      times_[r.report_label] = r.GetAdjustedRealTime();
    }
  }
  void PrintRatios() const {
    std::printf("1,000,000 against 1,000 records (goal: at most 1.20)\n");
    for (const cnr_bench::ViewCase& v : cnr_bench::kViews) {
      for (const char* change : kChangeNames) {
        const double small = Find(v.name, 1000, change);
        const double large = Find(v.name, 1000000, change);
        if (small > 0 && large > 0) {
          std::printf("  %-8s %-26s %8.2f\n", v.name, change, large / small);
        }
      }
    }
  }

 private:
  double Find(const char* view, int count, const char* change) const {
    const auto it =
        times_.find(std::string(view) + ", " + std::to_string(count) + " records, " + change);
    return it == times_.end() ? 0 : it->second;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
