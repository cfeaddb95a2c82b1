// What the program costs when nothing happens: the real program on a pty fills a generated tree
// (one window), then sits with nothing to do. Over a few seconds of that, the CPU time of all
// its threads and their context switches (each one a wake-up: a thread that sleeps until it is
// woken makes none) are read from /proc.
//
//   bench_idle_cpu [seconds [directories]]
//
// Goal: no CPU and no wake-ups while idle.
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "program_pty.h"

namespace {

struct Usage {
  double cpuMs = 0;
  long switches = 0;
  int threads = 0;
};

// One thread's CPU time (user + system) from its stat line: fields 14 and 15, in clock ticks,
// counted after the command name's closing parenthesis.
double ThreadCpuMs(const std::string& task) {
  std::ifstream in(task + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ThreadSwitches(const std::string& task) {
  std::ifstream in(task + "/status");
  std::string line;
  long n = 0;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      n += std::stol(line.substr(line.find(':') + 1));
  }
  return n;
}

Usage Measure(pid_t pid) {
  Usage u;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (!d) return u;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + e->d_name;
    u.cpuMs += ThreadCpuMs(task);
    u.switches += ThreadSwitches(task);
    ++u.threads;
  }
  closedir(d);
  return u;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int dirs = argc > 2 ? std::atoi(argv[2]) : 200;
  bench_pty::TempDir tmp;
  const std::string root = tmp.path() + "/tree";
  bench_pty::MakeTree(root, dirs, 10);
  bench_pty::ProgramOnPty p(bench_pty::ProgramBinary(), root, 120, 40);
  // The title shows the directory in brackets once the fill has ended.
  if (!p.WaitFor("tree]", 0, std::chrono::minutes(5))) {
    std::fprintf(stderr, "the fill did not end; the screen's last bytes:\n%s\n", p.Tail().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the last frame and paints go out
  const Usage before = Measure(p.pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage after = Measure(p.pid());
  const double cpu = after.cpuMs - before.cpuMs;
  const long switches = after.switches - before.switches;
  std::printf(
      "idle for %d s, %d threads: CPU %.1f ms (%.2f ms a second), %ld wake-ups "
      "(%.1f a second)\n",
      seconds, after.threads, cpu, cpu / seconds, switches,
      static_cast<double>(switches) / seconds);
  return 0;
}
