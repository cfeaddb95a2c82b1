// The display's cost per frame: composing a full screen of overlapping windows, and drawing the
// names a container shows. A frame every 20 ms must leave the rest of the time to the program,
// so composing a large screen should take well under a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "display/compositor.h"
#include "display/surface.h"

namespace {

std::vector<plat::Layer> Windows(int cols, int rows, int count) {
  std::vector<plat::Layer> layers;
  for (int i = 0; i < count; ++i) {
    auto box = std::make_shared<plat::SurfaceBox>();
    const plat::CellRect rect{i * 3, i, cols * 2 / 3, rows * 2 / 3};
    box->surface = plat::Surface(rect.cols, rect.rows);
    for (int r = 0; r < rect.rows; ++r) {
      plat::DrawText(box->surface, 0, r, "名前 file-name.txt \xff\x1b[0m", plat::Role::Window,
                     rect.cols);
    }
    layers.push_back(plat::Layer{box, rect, rect});
  }
  return layers;
}

void BM_ComposeScreen(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const std::vector<plat::Layer> layers = Windows(cols, rows, 10);
  for (auto _ : state) {
    plat::Surface screen = plat::display::ComposeLayers(layers, cols, rows);
    benchmark::DoNotOptimize(screen);
  }
  state.SetItemsProcessed(state.iterations() * cols * rows);
}
BENCHMARK(BM_ComposeScreen)->Args({80, 25})->Args({200, 60})->Unit(benchmark::kMicrosecond);

void BM_DrawName(benchmark::State& state) {
  std::string name;
  while (name.size() < 255) name += "Ünïcödé 日本 \u200b\xff ";
  name.resize(255);
  plat::Surface row(300, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::DrawText(row, 0, 0, name, plat::Role::Window, 300));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(name.size()));
}
BENCHMARK(BM_DrawName);

}  // namespace

BENCHMARK_MAIN();
