// One frame of each view, three pages before the end of 1,000 and of 1,000,000 records: drawing
// costs what is visible, so both sizes should take the same time within noise, in every view.
#include <benchmark/benchmark.h>

#include "container_bench_util.h"

namespace {

// One filled container per record count, shared by the views (filling a million records takes
// about a second).

void BM_Frame(benchmark::State& state) {
  const cnr_bench::ViewCase& view = cnr_bench::kViews[state.range(0)];
  const size_t count = static_cast<size_t>(state.range(1));
  const HWND cnr = cnr_bench::FilledContainer::For(count);
  cnr_bench::SetView(cnr, view.flWindowAttr);
  // Far from the start, reached as a user reaches it: End, then a few pages back.
  WinUpdateWindow(cnr);  // the view's indexes are built once, as by its first frame
  cnr_bench::SendKey(cnr, VK_END);
  for (int i = 0; i < 3; ++i) cnr_bench::SendKey(cnr, VK_PAGEUP);
  for (auto _ : state) {
    WinInvalidateRect(cnr, nullptr, FALSE);
    WinUpdateWindow(cnr);
  }
  state.SetLabel(std::string(view.name) + ", " + std::to_string(count) + " records");
}
BENCHMARK(BM_Frame)->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 1000000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
