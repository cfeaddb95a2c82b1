// Find as you type at 1,000 and 1,000,000 records: a character that no name begins with, so that
// the search looks at every record the view shows once (the most a keystroke costs), then
// Backspace, which ends that search so that the next iteration starts a new one. Random names of
// letters and digits, as container_bench_util.h makes them, in the text view and the tree view
// (the program's first); the character is ASCII ('#') or not ('é', compared folded).
#include <benchmark/benchmark.h>

#include "container_bench_util.h"

namespace {

void SendChar(HWND cnr, char32_t ch) {
  WinSendMsg(cnr, WM_CHAR, MPFROMSHORT(KC_CHAR), MPFROMLONG(static_cast<LONG>(ch)));
}

void BM_FindNothing(benchmark::State& state) {
  std::string label;
  const HWND cnr = cnr_bench::InView(state.range(0), state.range(1), &label);
  const char32_t ch = state.range(2) ? U'\u00E9' : U'#';
  for (auto _ : state) {
    SendChar(cnr, ch);
    cnr_bench::SendKey(cnr, VK_BACKSPACE);
  }
  state.SetLabel(label + (state.range(2) ? ", \u00E9" : ", #"));
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_FindNothing)
    ->ArgsProduct({{2, 3}, {1000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
