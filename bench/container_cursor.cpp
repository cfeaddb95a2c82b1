// Cursor moves in each view, for 1,000 and for 1,000,000 records: Home, a click on the lowest
// row, End, Page Up, Page Down, a click on the middle of the window and Home again, each with the
// scrolling it causes (not the drawing: bench_container_draw has that). A move costs what is
// visible and a search of the view's indexes, so both sizes should take the same time within
// noise, in every view.
#include <benchmark/benchmark.h>

#include "container_bench_util.h"
#include "core/geometry.h"

namespace {

// A click of button 1 on a cell of the container, as the pointer gives it.
void Click(HWND cnr, int col, int row) {
  LONG x = 0, y = 0;
  plat::CellToPixel(cnr, col, row, &x, &y);
  const MPARAM at = MPFROM2SHORT(static_cast<SHORT>(x), static_cast<SHORT>(y));
  WinSendMsg(cnr, WM_BUTTON1DOWN, at, MPVOID);
  WinSendMsg(cnr, WM_BUTTON1UP, at, MPVOID);
}

void BM_CursorMoves(benchmark::State& state) {
  std::string label;
  const HWND cnr = cnr_bench::InView(state.range(0), state.range(1), &label);
  for (auto _ : state) {
    cnr_bench::SendKey(cnr, VK_HOME);
    Click(cnr, 60, 38);
    cnr_bench::SendKey(cnr, VK_END);
    cnr_bench::SendKey(cnr, VK_PAGEUP);
    cnr_bench::SendKey(cnr, VK_PAGEDOWN);
    Click(cnr, 60, 20);
    cnr_bench::SendKey(cnr, VK_HOME);
  }
  state.SetLabel(label);
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_CursorMoves)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 1000000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
