// The display's cost per frame: composing a full screen of overlapping windows, and drawing the
// names a container shows. A frame every 20 ms must leave the rest of the time to the program,
// so composing a large screen should take well under a millisecond. And the pace itself: while
// changes never stop (a busy scan), the screen must still be presented at 20 frames a second or
// more (the display aims at 50).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "display/compositor.h"
#include "display/display.h"
#include "display/surface.h"

namespace {

std::vector<plat::Layer> Windows(int cols, int rows, int count) {
  std::vector<plat::Layer> layers;
  for (int i = 0; i < count; ++i) {
    auto box = std::make_shared<plat::SurfaceBox>();
    const plat::CellRect rect{i * 3, i, cols * 2 / 3, rows * 2 / 3};
    box->With([&](plat::Surface& s) {
      s = plat::Surface(rect.cols, rect.rows);
      for (int r = 0; r < rect.rows; ++r) {
        plat::DrawText(s, 0, r, "名前 file-name.txt \xff\x1b[0m", plat::Role::Window, rect.cols);
      }
    });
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

// A driver that only counts the frames it is given.
class CountingDriver : public plat::DisplayDriver {
 public:
  explicit CountingDriver(std::atomic<int64_t>* frames) : frames_(frames) {}
  bool Open(std::string&) override { return true; }
  void Close() override {}
  int Cols() const override { return 120; }
  int Rows() const override { return 40; }
  void Present(const plat::Surface&) override { frames_->fetch_add(1); }
  void WaitInput(int timeoutMs, std::vector<plat::InputEvent>&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 1)));
  }
  void Wake() override {}
  void Beep(ULONG, ULONG) override {}
  void Alarm(ULONG) override {}

 private:
  std::atomic<int64_t>* frames_;
};

void BM_FramesWhileChangesKeepComing(benchmark::State& state) {
  std::atomic<int64_t> frames{0};
  plat::display::SetDriverFactory([&] { return std::make_unique<CountingDriver>(&frames); });
  if (!plat::display::Start()) {
    state.SkipWithError("the display did not start");
    return;
  }
  std::atomic<bool> done{false};
  std::thread painter([&] {
    while (!done) plat::display::MarkDirty();
  });
  const int64_t before = frames.load();
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames.load() - before), benchmark::Counter::kIsRate);
  done = true;
  painter.join();
  plat::display::Stop();
  plat::display::SetDriverFactory(nullptr);
}
BENCHMARK(BM_FramesWhileChangesKeepComing)->Iterations(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
