// How soon a key is answered on the screen, end to end: the real program on a pty fills a
// generated tree (2,000 directories by default, each costing the scan's 5 ms pause, so the fill
// lasts well over ten seconds), and the benchmark opens the system menu (F10) and closes it
// (Esc) again and again, timing from writing F10's bytes to the read that brings the menu's
// text. Samples are taken during the fill and again once the window is filled. It also counts
// the frames the screen gets per second while the fill changes it.
//
//   bench_key_latency [directories [files-per-directory [samples]]]
//
// Goal: p95 of the answer during the fill at most 16 ms; at least 50 frames a second while the
// screen changes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program_pty.h"

namespace {

using bench_pty::Clock;
using bench_pty::ProgramOnPty;

constexpr const char* kF10 = "\x1b[21~";
constexpr const char* kEsc = "\x1b";
// The system menu's last item, drawn only while the menu is open ("W" carries the mnemonic).
constexpr const char* kMenuText = "indow list";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double p50 = 0, p95 = 0, max = 0;
  size_t n = 0, lost = 0;
};

Stats Summarise(std::vector<double> ms, size_t lost) {
  Stats s;
  s.n = ms.size();
  s.lost = lost;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
  };
  s.p50 = at(0.50);
  s.p95 = at(0.95);
  s.max = ms.back();
  return s;
}

// Opens and closes the system menu `samples` times while `going()` holds.
template <class Going>
Stats Sample(ProgramOnPty& p, int samples, Going going) {
  std::vector<double> ms;
  size_t lost = 0;
  for (int i = 0; i < samples && going(); ++i) {
    Clock::time_point at;
    const size_t mark = p.Type(kF10, &at);
    Clock::time_point shown;
    if (p.WaitFor(kMenuText, mark, std::chrono::seconds(2), &shown)) {
      ms.push_back(Ms(shown - at));
    } else {
      ++lost;
    }
    Clock::time_point ignored;
    p.Type(kEsc, &ignored);
    // Let the menu close (Esc waits out the short Esc delay) and the screen settle a little, as
    // a person's next key would.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  return Summarise(std::move(ms), lost);
}

void Print(const char* what, const Stats& s) {
  std::printf("%-28s n=%3zu  p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms%s\n", what, s.n, s.p50, s.p95,
              s.max, s.lost ? "  (some keys not answered within 2 s)" : "");
}

// Frames a second while the fill changes the screen: reads of the pty that arrive at least
// 1 ms after the one before count as one frame each.
double FramesPerSecond(ProgramOnPty& p, Clock::duration over) {
  const Clock::time_point from = Clock::now();
  std::this_thread::sleep_for(over);
  const std::vector<Clock::time_point> reads = p.ReadsSince(from);
  int frames = 0;
  Clock::time_point last{};
  for (Clock::time_point t : reads) {
    if (frames == 0 || t - last >= std::chrono::milliseconds(1)) ++frames;
    last = t;
  }
  return frames / std::chrono::duration<double>(over).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int dirs = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int files = argc > 2 ? std::atoi(argv[2]) : 10;
  const int samples = argc > 3 ? std::atoi(argv[3]) : 60;
  bench_pty::TempDir tmp;
  const std::string root = tmp.path() + "/tree";
  bench_pty::MakeTree(root, dirs, files);
  std::printf("tree: %d directories, about %d files each\n", dirs, files);

  ProgramOnPty p(bench_pty::ProgramBinary(), root, 120, 40);
  if (!p.WaitFor("Processing", 0, std::chrono::seconds(10))) {
    std::fprintf(stderr, "the fill did not start\n");
    return 1;
  }
  std::printf("frames while filling: %.1f a second\n", FramesPerSecond(p, std::chrono::seconds(2)));
  // The window's title shows the directory in brackets once the fill has ended (the screen
  // diff writes only what changed of it: the end of the title is what to look for).
  auto filling = [&] { return !p.WaitFor("tree]", 0, Clock::duration::zero()); };
  Print("F10 answered while filling:", Sample(p, samples, filling));
  if (!p.WaitFor("tree]", 0, std::chrono::minutes(10))) {
    std::fprintf(stderr, "the fill did not end; the screen's last bytes:\n%s\n", p.Tail().c_str());
    return 1;
  }
  Print("F10 answered when idle:", Sample(p, samples / 2, [] { return true; }));
  return 0;
}
