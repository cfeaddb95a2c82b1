// How soon the first window is on the screen: from just before the program is started on a pty
// (fork and exec included) to the read that brings a file name of the small directory it opens,
// the moment a user can see the listing. Beside it, the same for Midnight Commander (`mc -u`)
// and nnn when they are installed, on the same directory in the same run, taken in turns.
//
//   bench_startup [repetitions]
//
// Goal: the program's median at most Midnight Commander's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program_pty.h"

namespace {

using bench_pty::Clock;
using bench_pty::ProgramOnPty;

constexpr const char* kMarker = "startup-marker.txt";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The full path of `name` on PATH, or "" when it is not installed.
std::string Installed(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> ms;
  int lost = 0;
};

// One start: the time to the marker on the screen, or a negative number when it never came.
double StartOnce(const std::vector<std::string>& argv) {
  const Clock::time_point start = Clock::now();
  ProgramOnPty program(argv, 120, 40);
  Clock::time_point seen{};
  if (!program.WaitFor(kMarker, 0, std::chrono::seconds(5), &seen)) return -1;
  return Ms(seen - start);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const bench_pty::TempDir tmp;
  const std::string dir = tmp.path() + "/small";
  bench_pty::MakeTree(dir, 5, 4);
  const std::string marker = dir + "/" + kMarker;
  if (FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);

  std::vector<Contender> contenders = {{"talvero", {bench_pty::ProgramBinary(), dir}, {}, 0}};
  if (const std::string mc = Installed("mc"); !mc.empty()) {
    contenders.push_back({"mc -u", {mc, "-u", dir}, {}, 0});
  }
  if (const std::string nnn = Installed("nnn"); !nnn.empty()) {
    contenders.push_back({"nnn", {nnn, dir}, {}, 0});
  }
  for (int r = 0; r < reps; ++r) {
    for (Contender& c : contenders) {
      const double ms = StartOnce(c.argv);
      if (ms < 0) {
        ++c.lost;
      } else {
        c.ms.push_back(ms);
      }
    }
  }
  std::printf("exec to the first listing on screen, %d starts each, taken in turns\n", reps);
  for (const Contender& c : contenders) {
    const auto [lo, hi] = std::minmax_element(c.ms.begin(), c.ms.end());
    std::printf("%-8s median %6.2f ms  (min %6.2f, max %6.2f)%s\n", c.name.c_str(), Median(c.ms),
                c.ms.empty() ? 0 : *lo, c.ms.empty() ? 0 : *hi,
                c.lost ? "  (some starts never showed it)" : "");
  }
  const double own = Median(contenders[0].ms);
  for (size_t i = 1; i < contenders.size(); ++i) {
    const double other = Median(contenders[i].ms);
    if (other > 0) {
      std::printf("talvero / %s = %.2f%s\n", contenders[i].name.c_str(), own / other,
                  i == 1 ? " (goal: at most 1.00)" : "");
    }
  }
  if (contenders.size() == 1) std::printf("(mc and nnn are not installed: no comparison)\n");
  return contenders[0].lost == 0 ? 0 : 1;
}
