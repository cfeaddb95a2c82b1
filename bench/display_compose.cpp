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
#include "display/terminal/caps.h"
#include "display/terminal/screen_writer.h"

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

// A frame in which one window's title changed, on a 200 x 60 screen of `count` cascaded windows
// (range 0) that overlap on the row of the changed title: recomposed as the display thread does it
// (only the changed rows) and diffed by the terminal's screen writer, beside the anchor, composing
// that one row from the same layers. With range 1 set, the whole screen is composed and diffed
// instead, as every frame was before rows were tracked.
void BM_TitleChangedFrame(benchmark::State& state) {
  constexpr int kCols = 200;
  constexpr int kRows = 60;
  const int count = static_cast<int>(state.range(0));
  const bool whole = state.range(1) != 0;
  std::vector<plat::Layer> layers;
  for (int i = 0; i < count; ++i) {
    auto box = std::make_shared<plat::SurfaceBox>();
    const plat::CellRect rect = count == 1 ? plat::CellRect{0, 0, kCols, kRows - 1}
                                           : plat::CellRect{i * 3, i, kCols * 2 / 3, kRows * 2 / 3};
    box->With([&](plat::Surface& s) {
      s = plat::Surface(rect.cols, rect.rows);
      for (int r = 0; r < rect.rows; ++r) {
        plat::DrawText(s, 0, r, "file-name-" + std::to_string(r) + ".txt", plat::Role::Window,
                       rect.cols);
      }
    });
    layers.push_back(plat::Layer{box, rect, rect});
  }
  plat::Layer& top = layers.back();
  const int titleRow = top.rect.row;
  plat::term::TermCaps caps = plat::term::XtermCaps(256);
  plat::term::ScreenWriter writer(caps, plat::term::ColourMode::Full256, true);
  plat::display::Compositor compositor;
  std::string out;
  writer.Render(compositor.Update(layers, kCols, kRows), out);
  // The anchor: that one row composed from the layers that cover it, on a screen one row high.
  std::vector<plat::Layer> rowLayers;
  for (plat::Layer l : layers) {
    if (!l.clip.Contains(l.clip.col, titleRow)) continue;
    l.rect.row -= titleRow;
    l.clip = plat::CellRect{l.clip.col, 0, l.clip.cols, 1};
    rowLayers.push_back(l);
  }
  int64_t n = 0;
  double frameNs = 0;
  double rowNs = 0;
  for (auto _ : state) {
    const std::string title = "TALVERO [C:\\tmp\\" + std::to_string(n++ % 10) + "]";
    top.surface->With([&](plat::Surface& s) {
      const plat::Surface before = s;
      plat::DrawText(s, 0, 0, title, plat::Role::TitleActive, s.cols());
      s.MarkRepaintedFrom(before);
    });
    out.clear();
    const auto t0 = std::chrono::steady_clock::now();
    if (whole) {
      plat::Surface screen = plat::display::ComposeLayers(layers, kCols, kRows);
      screen.MarkAllRowsChanged();
      writer.Render(screen, out);
    } else {
      writer.Render(compositor.Update(layers, kCols, kRows), out);
    }
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plat::display::ComposeLayers(rowLayers, kCols, 1));
    const auto t2 = std::chrono::steady_clock::now();
    frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    rowNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    benchmark::DoNotOptimize(out);
  }
  state.counters["frame_ns"] = frameNs / static_cast<double>(state.iterations());
  state.counters["one_row_ns"] = rowNs / static_cast<double>(state.iterations());
  state.counters["ratio"] = frameNs / rowNs;
}
BENCHMARK(BM_TitleChangedFrame)->Args({1, 0})->Args({40, 0})->Args({1, 1})->Args({40, 1});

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
