// The terminal driver's share of a frame: composing a 200 x 60 desktop of three overlapping
// windows and flushing it to a terminal (a pty whose other side is drained), and how many bytes
// reach the terminal when one record's line changes (goal: about that line, not the screen).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// <termios.h> (through <pty.h>) names a default control character like the API's CTIME.
#undef CTIME

#include "desk_values.h"
#include "display/compositor.h"
#include "display/surface.h"
#include "display/terminal/terminal.h"
#include "internal/surface_box.h"

namespace {

constexpr int kCols = 200;
constexpr int kRows = 60;

// A pty with a reader that counts and throws away what the driver writes.
class DrainedPty {
 public:
  DrainedPty() {
    winsize ws{};
    ws.ws_col = kCols;
    ws.ws_row = kRows;
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, &ws) != 0) std::abort();
    path_ = name;
    reader_ = std::thread([this] {
      char buf[65536];
      while (!stop_.load()) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) bytes_.fetch_add(static_cast<size_t>(n));
      }
    });
  }
  ~DrainedPty() {
    stop_.store(true);
    reader_.join();
    close(slave_);
    close(master_);
  }
  const std::string& path() const { return path_; }
  // Waits until the reader has seen at least `n` bytes in all.
  void WaitFor(size_t n) const {
    while (bytes_.load() < n) std::this_thread::yield();
  }
  size_t bytes() const { return bytes_.load(); }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> bytes_{0};
  std::thread reader_;
};

std::shared_ptr<plat::SurfaceBox> Window(int cols, int rows, int seed) {
  auto box = std::make_shared<plat::SurfaceBox>();
  box->With([&](plat::Surface& s) {
    s.Resize(cols, rows, plat::Cell{U' ', plat::Role::Window, 0});
    plat::DrawText(s, 0, 0, "TALVERO [C:\\home\\user\\projects]", plat::Role::TitleActive, cols);
    for (int r = 1; r < rows; ++r) {
      const std::string name = "record-" + std::to_string(seed * 1000 + r) + ".txt  2026-12-22";
      plat::DrawText(s, 2, r, name, r % 7 == 0 ? plat::Role::Selected : plat::Role::Window,
                     cols - 2);
    }
  });
  return box;
}

struct Desktop {
  std::vector<plat::Layer> layers;
  Desktop() {
    const plat::CellRect rects[] = {{0, 0, 120, 45}, {40, 10, 120, 40}, {90, 25, 110, 35}};
    int seed = 0;
    for (const auto& r : rects) {
      plat::Layer l;
      l.surface = Window(r.cols, r.rows, ++seed);
      l.rect = r;
      l.clip = r;
      layers.push_back(l);
    }
  }
};

std::unique_ptr<plat::DisplayDriver> OpenOn(const DrainedPty& pty) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  auto d = plat::MakeTerminalDriverOn(pty.path());
  std::string why;
  if (!d->Open(why)) std::abort();
  return d;
}

// A full frame: compose everything and write every cell (the screen was lost, e.g. a resize).
void BM_FullFrame(benchmark::State& state) {
  DrainedPty pty;
  Desktop desk;
  auto driver = OpenOn(pty);
  size_t written = pty.bytes();
  int flip = 0;
  for (auto _ : state) {
    // Change every window so that the whole screen differs from the last frame.
    for (auto& l : desk.layers) {
      l.surface->With([&](plat::Surface& s) {
        s.Fill(plat::Cell{flip ? U'a' : U'b', plat::Role::Window, 0});
      });
    }
    flip ^= 1;
    plat::Surface screen = plat::display::ComposeLayers(desk.layers, kCols, kRows);
    driver->Present(screen);
  }
  driver->Close();
  written = pty.bytes() - written;
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(written) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

// One record's line changes (its emphasis moves): bytes written per frame.
void BM_OneLineChanges(benchmark::State& state) {
  DrainedPty pty;
  Desktop desk;
  auto driver = OpenOn(pty);
  driver->Present(plat::display::ComposeLayers(desk.layers, kCols, kRows));
  const size_t before = pty.bytes();
  int flip = 0;
  for (auto _ : state) {
    desk.layers[2].surface->With([&](plat::Surface& s) {
      plat::DrawText(s, 2, 5, "record-3005.txt  2026-12-22",
                     flip ? plat::Role::Selected : plat::Role::Window, 60);
    });
    flip ^= 1;
    driver->Present(plat::display::ComposeLayers(desk.layers, kCols, kRows));
  }
  driver->Close();
  const double perFrame =
      static_cast<double>(pty.bytes() - before) / static_cast<double>(state.iterations());
  state.counters["bytes_per_frame"] = benchmark::Counter(perFrame);
  state.counters["screen_cells"] = benchmark::Counter(kCols * kRows);
}
BENCHMARK(BM_OneLineChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
