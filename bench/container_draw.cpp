// One frame of each view, three pages before the end of 1,000 and of 1,000,000 records: drawing
// costs what is visible, so both sizes should take the same time within noise, in every view.
#include <benchmark/benchmark.h>

#include "container_bench_util.h"

namespace {

// One filled container per record count, shared by the views (filling a million records takes
// about a second).

void BM_Frame(benchmark::State& state) {
  std::string label;
  const HWND cnr = cnr_bench::InView(state.range(0), state.range(1), &label);
  // Far from the start, reached as a user reaches it: End, then a few pages back.
  cnr_bench::SendKey(cnr, VK_END);
  for (int i = 0; i < 3; ++i) cnr_bench::SendKey(cnr, VK_PAGEUP);
  for (auto _ : state) {
    WinInvalidateRect(cnr, nullptr, FALSE);
    WinUpdateWindow(cnr);
  }
  state.SetLabel(label);
}
BENCHMARK(BM_Frame)->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 1000000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
