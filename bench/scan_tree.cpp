// The whole-tree scan of the program, as a user runs it (on a pty, the terminal desktop) and on the
// headless desktop, beside reference scanners on the same tree in the same run (bench_trees.h
// gives the trees, scan_references.h the references).
//
// The window's directory holds one directory, "tree", which holds the generated tree, so that a
// second window opened on "tree" shares the whole tree (the shared fill).
//
// Reported per tree (medium, wide, deep):
//   - the program on a pty (pty_*): CPU per listed entry and context switches per directory of
//     all its threads, start to end (wait4; the switches also summed from /proc/PID/task/*/status
//     while it runs), its ratio to the pausing walker, and the design's floor of switches per
//     directory beside the measured ones. The rows below are the headless desktop's.
//   - CPU (user + sys, all threads) per listed entry of the program's scan, of the bare walker
//     back to back and pausing 5 ms per directory, of find (pruned the same way) and du -s; the
//     scan's ratio to the pausing walker (the fair floor), to the walker back to back and to find.
//   - wall times, and the share of the scan's wall time that its pauses take.
//   - per directory read: cross-thread sends that went to the window's thread and back, those
//     the container answered on the sending thread, and posts (counted by the platform), context
//     switches (getrusage of the scanning process), and, when perf can count system calls, futex
//     calls and all system calls of the scanning process; and from a third run, traced by
//     `perf trace -s`, the population thread's own futex calls per batch of up to 100 entries and
//     per directory, and its system calls per directory.
//   - the shared fill: records per second, CPU per record, sends and context switches per level.
//   - the CPU the idle desktop uses per second once both windows are filled.
//
// Each scan runs in a child process of its own (this program run again, told what to do through
// its environment), so that its counts are its own; the first runs under `perf stat` when perf
// can count system calls here.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_trees.h"
#include "message_counts.h"
#include "program_pty.h"
#include "scan_references.h"
#include "talvero.h"
#include "test_desktop.h"

namespace {

// ---------------------------------------------------------------- the scan, in a child process

constexpr const char* kEnvDir = "TALVERO_SCAN_BENCH_DIR";
constexpr const char* kEnvShare = "TALVERO_SCAN_BENCH_SHARE";
constexpr const char* kEnvFd = "TALVERO_SCAN_BENCH_FD";
// For profiling by hand: makes the medium tree below this new directory (as "tree") and ends.
constexpr const char* kEnvMake = "TALVERO_SCAN_BENCH_MAKE";

// What one phase of the run cost.
struct Phase {
  double cpu = 0, wall = 0;
  long ctx = 0;
  uint64_t sends = 0, inPlace = 0, posts = 0;
};

struct ScanResult {
  Phase scan, share;
  double idleCpuPerS = 0;
};

struct Sample {
  double cpu, wall;
  long ctx;
  plat::testing::MessageCounts counts;
};

Sample Take() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return Sample{bench_counters::CpuSeconds(ru), scan_refs::Now(), bench_counters::Switches(ru),
                plat::testing::CountedMessages()};
}

Phase Between(const Sample& a, const Sample& b) {
  return Phase{b.cpu - a.cpu,
               b.wall - a.wall,
               b.ctx - a.ctx,
               b.counts.crossThreadSends - a.counts.crossThreadSends,
               b.counts.answeredInPlace - a.counts.answeredInPlace,
               b.counts.posts - a.counts.posts};
}

std::string ProgramPath(const std::string& host) {
  std::string s = "C:";
  for (char c : host) s += c == '/' ? '\\' : c;
  return s;
}

// Waits without loading the processor: the desktop's own wait polls fast, which would be counted
// as the scan's CPU time.
template <class Pred>
void WaitSlowly(Pred pred) {
  while (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

HWND FrameTitled(plat::testing::TestDesktop& desk, const std::string& title) {
  for (const auto& tw : desk.TopLevelWindows()) {
    if (tw.title == title) return tw.hwnd;
  }
  return NULLHANDLE;
}

// The record named `name` at the top of `hwndCnr`, asked from a thread of our own.
PCNRITEM TopRecordNamed(HWND hwndCnr, const char* name) {
  PCNRITEM found = nullptr;
  std::thread([&] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    PCNRITEM pci = (PCNRITEM)PVOIDFROMMR(
        WinSendMsg(hwndCnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    while (pci != nullptr && strcmp((const char*)pci->szFileName, name) != 0) {
      pci = (PCNRITEM)PVOIDFROMMR(
          WinSendMsg(hwndCnr, CM_QUERYRECORD, MPFROMP(pci), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
    }
    found = pci;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }).join();
  return found;
}

ScanResult RunScan(const std::string& hostDir, bool share) {
  ScanResult r;
  plat::testing::TestDesktop desk;
  const std::string dir = ProgramPath(hostDir);
  const Sample s0 = Take();
  desk.StartMain(TalveroMain, {"talvero", dir});
  const std::string filled = "TALVERO [" + dir + "]";
  WaitSlowly([&] { return FrameTitled(desk, filled) != NULLHANDLE; });
  r.scan = Between(s0, Take());

  if (share) {
    const HWND hwndClient = WinWindowFromID(FrameTitled(desk, filled), FID_CLIENT);
    const HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
    NOTIFYRECORDENTER nre{hwndCnr, TRUE, (PRECORDCORE)TopRecordNamed(hwndCnr, "tree")};
    const Sample s2 = Take();
    WinPostMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(CNR_DIRECTORY, CN_ENTER), MPFROMP(&nre));
    const std::string filled2 = "TALVERO [" + dir + "\\tree]";
    WaitSlowly([&] { return FrameTitled(desk, filled2) != NULLHANDLE; });
    r.share = Between(s2, Take());

    const Sample i0 = Take();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Sample i1 = Take();
    r.idleCpuPerS = (i1.cpu - i0.cpu) / (i1.wall - i0.wall);
  }

  for (const auto& tw : desk.TopLevelWindows()) {
    const HWND hwndClient = WinWindowFromID(tw.hwnd, FID_CLIENT);
    if (hwndClient != NULLHANDLE) WinPostMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
  }
  int status = 0;
  desk.Join(&status, 600 * 1000);
  return r;
}

// The child's part: scan, write the result to the pipe, and end.
int ScanChildMain(const char* dir) {
  const char* fdText = getenv(kEnvFd);
  const char* shareText = getenv(kEnvShare);
  const ScanResult r = RunScan(dir, shareText != nullptr && shareText[0] == '1');
  const int fd = fdText ? atoi(fdText) : -1;
  return write(fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? 0 : 1;
}

// ---------------------------------------------------------------- perf

struct SyscallCounts {
  bool known = false;
  double futex = 0, all = 0;
};

bool PerfCountsSyscalls() {
  static const bool can = [] {
    int st = 0;
    scan_refs::RunChild(
        [] {
          const int devnull = open("/dev/null", O_WRONLY);
          dup2(devnull, 1);
          dup2(devnull, 2);
          execlp("perf", "perf", "stat", "-x,", "-e",
                 "raw_syscalls:sys_enter,syscalls:sys_enter_futex", "true", (char*)nullptr);
          return 127;
        },
        &st);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }();
  return can;
}

// The system calls of the population thread (the one that reads directories) from the summary
// of `perf trace -s`: a line "comm (tid), N events, ..." opens each thread's table, whose rows are
// "syscall calls errors total min avg max stddev".
struct ThreadCalls {
  bool known = false;
  double futex = 0, all = 0;
};

ThreadCalls ReadTraceSummary(const std::string& file) {
  ThreadCalls best, current;
  double getdents = 0, bestGetdents = 0;
  auto endThread = [&] {
    if (getdents > bestGetdents) best = current, bestGetdents = getdents;
    current = {};
    getdents = 0;
  };
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" events, ") != std::string::npos) {
      endThread();
      current.known = true;
      continue;
    }
    std::stringstream ss(line);
    std::string name;
    double calls = 0;
    if (!(ss >> name >> calls)) continue;
    current.all += calls;
    if (name == "futex") current.futex = calls;
    if (name == "getdents64") getdents = calls;
  }
  endThread();
  return best;
}

// perf stat -x, lines: value,unit,event,...
SyscallCounts ReadPerf(const std::string& file) {
  SyscallCounts c;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::stringstream ss(line);
    std::string value, unit, event;
    std::getline(ss, value, ',');
    std::getline(ss, unit, ',');
    std::getline(ss, event, ',');
    if (event == "syscalls:sys_enter_futex") c.futex = atof(value.c_str()), c.known = true;
    if (event == "raw_syscalls:sys_enter") c.all = atof(value.c_str());
  }
  return c;
}

// This program's file, by a descriptor held open from the start: a rebuild while the benchmark
// runs does not change what the children run, and perf, which runs them, finds it by this name.
std::string SelfPath() {
  static const int fd = open("/proc/self/exe", O_RDONLY);
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

// How perf runs the scanning child: not at all, counting system calls, or tracing them for a
// summary per thread.
enum class Perf { None, Stat, Trace };

// This program run again as the scanning child, under perf as asked, its output to `perfFile`.
ScanResult ScanInChild(const std::string& hostDir, bool share, Perf perf,
                       const std::string& perfFile, scan_refs::Usage* usage) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  const std::string self = SelfPath();
  *usage = scan_refs::RunChild([&] {
    close(fds[0]);
    setenv(kEnvDir, hostDir.c_str(), 1);
    setenv(kEnvShare, share ? "1" : "0", 1);
    setenv(kEnvFd, std::to_string(fds[1]).c_str(), 1);
    if (perf == Perf::Stat) {
      execlp("perf", "perf", "stat", "-x,", "-o", perfFile.c_str(), "-e",
             "raw_syscalls:sys_enter,syscalls:sys_enter_futex", self.c_str(), (char*)nullptr);
    } else if (perf == Perf::Trace) {
      execlp("perf", "perf", "trace", "-s", "-o", perfFile.c_str(), self.c_str(), (char*)nullptr);
    } else {
      execl(self.c_str(), self.c_str(), (char*)nullptr);
    }
    return 127;
  });
  close(fds[1]);
  ScanResult r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  close(fds[0]);
  return r;
}

// ---------------------------------------------------------------- the program on a pty

// The real program as a user runs it, on a pseudo-terminal with the terminal desktop, filling the
// holder of the tree until its title says it is done.
struct PtyScan {
  bool done = false;
  double cpu = 0;         // user + sys of every thread, start to end (wait4)
  double wall = 0;        // start to the title that ends the scan
  long ctx = 0;           // every thread's context switches, start to end (wait4)
  long ctxThreads = 0;    // the same summed from /proc/PID/task/*/status, polled as it runs
  size_t maxThreads = 0;  // the most threads seen at once
};

PtyScan ScanOnPty(const std::string& holder) {
  PtyScan r;
  const std::string base = holder.substr(holder.rfind('/') + 1);
  // The title once the fill has ended ends in the directory's name and a bracket; the screen's
  // diff writes only what changed of it, so the end is what to look for.
  const std::string doneText = base + "]";
  const double t0 = scan_refs::Now();
  bench_pty::ProgramOnPty p(bench_pty::ProgramBinary(), holder, 200, 50);
  // Each thread's last count: the population thread ends with the scan, and its count is the one
  // read last before it did (at most one poll's switches are missed).
  std::map<long, long> last;
  auto poll = [&] {
    const std::map<long, long> now = p.ThreadSwitches();
    r.maxThreads = std::max(r.maxThreads, now.size());
    for (const auto& [tid, n] : now) last[tid] = n;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!r.done && std::chrono::steady_clock::now() < limit) {
    poll();
    r.done = p.WaitFor(doneText, 0, std::chrono::milliseconds(100));
  }
  r.wall = scan_refs::Now() - t0;
  poll();
  for (const auto& [tid, n] : last) r.ctxThreads += n;
  const rusage ru = p.End();
  r.cpu = bench_counters::CpuSeconds(ru);
  r.ctx = bench_counters::Switches(ru);
  if (!r.done) std::fprintf(stderr, "the scan on the pty did not end:\n%s\n", p.Tail().c_str());
  return r;
}

// The design's floor of context switches per directory (docs/performance/scan.md): one for the
// population thread's pause, one for the user-interface thread's sleep between directories, and
// the display thread's one a frame at 50 frames a second while the title changes.
double SwitchFloorPerDir(double wallSeconds, double cDirs) {
  return 2.0 + std::min(1.0, 50.0 * wallSeconds / cDirs);
}

// ---------------------------------------------------------------- the benchmark

enum class Shape { Medium, Wide, Deep };

bench_trees::MadeTree Make(Shape shape, const std::string& root) {
  switch (shape) {
    case Shape::Medium:
      return bench_trees::MakeMedium(root);
    case Shape::Wide:
      return bench_trees::MakeWide(root);
    case Shape::Deep:
      return bench_trees::MakeDeep(root);
  }
  return {};
}

void BM_Scan(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const std::string holder = bench_trees::MakeTempRoot("scan");
  const bench_trees::MadeTree tree = Make(shape, holder + "/tree");
  // Settle the tree on disk and in the caches before anything is measured.
  sync();
  scan_refs::WalkCounts warm;
  scan_refs::RunWalker(holder, false, &warm);

  for (auto _ : state) {
    scan_refs::WalkCounts walked, walkedPausing;
    const scan_refs::Usage walker = scan_refs::RunWalker(holder, false, &walked);
    const scan_refs::Usage pausing = scan_refs::RunWalker(holder, true, &walkedPausing);
    const scan_refs::Usage find = scan_refs::RunFind(holder);
    const scan_refs::Usage du = scan_refs::RunDu(holder);

    const PtyScan pty = ScanOnPty(holder);
    if (!pty.done) state.SkipWithError("the scan on the pty did not end");

    const std::string perfFile = holder + ".perf";
    const bool perf = PerfCountsSyscalls();
    scan_refs::Usage scanUsage, shareUsage;  // of the child processes, perf's start included
    const ScanResult scan =
        ScanInChild(holder, false, perf ? Perf::Stat : Perf::None, perfFile, &scanUsage);
    const SyscallCounts sys = perf ? ReadPerf(perfFile) : SyscallCounts{};
    unlink(perfFile.c_str());
    const ScanResult share = ScanInChild(holder, true, Perf::None, "", &shareUsage);
    // Traced, the scan is slower; only its counts of the population thread's calls are kept.
    ThreadCalls population;
    if (perf) {
      scan_refs::Usage traced;
      ScanInChild(holder, false, Perf::Trace, perfFile, &traced);
      population = ReadTraceSummary(perfFile);
      unlink(perfFile.c_str());
    }

    const double cEntries = static_cast<double>(walked.cEntries);
    const double cDirs = static_cast<double>(walked.cDirs);
    const double perEntry = 1e6 / cEntries;
    auto& c = state.counters;
    c["entries"] = cEntries;
    c["dirs"] = cDirs;
    // The program as a user runs it: on a pty, the terminal desktop.
    c["pty_cpu_us_per_entry"] = pty.cpu * perEntry;
    c["pty_vs_pausing_walker"] = pty.cpu / pausing.cpuSeconds;
    c["pty_wall_s"] = pty.wall;
    c["pty_ctx_switches_per_dir"] = static_cast<double>(pty.ctx) / cDirs;
    c["pty_ctx_switches_per_dir_proc"] = static_cast<double>(pty.ctxThreads) / cDirs;
    c["pty_ctx_floor_per_dir"] = SwitchFloorPerDir(pty.wall, cDirs);
    c["pty_ctx_vs_floor"] =
        static_cast<double>(pty.ctx) / cDirs / SwitchFloorPerDir(pty.wall, cDirs);
    c["pty_threads"] = static_cast<double>(pty.maxThreads);
    // The headless desktop, as before.
    c["scan_cpu_us_per_entry"] = scan.scan.cpu * perEntry;
    c["pausing_walker_cpu_us_per_entry"] = pausing.cpuSeconds * perEntry;
    c["walker_cpu_us_per_entry"] = walker.cpuSeconds * perEntry;
    c["find_cpu_us_per_entry"] = find.cpuSeconds * perEntry;
    c["du_cpu_us_per_entry"] = du.cpuSeconds * perEntry;
    c["scan_vs_pausing_walker"] = scan.scan.cpu / pausing.cpuSeconds;
    c["scan_vs_walker"] = scan.scan.cpu / walker.cpuSeconds;
    c["scan_vs_find"] = scan.scan.cpu / find.cpuSeconds;
    c["scan_wall_s"] = scan.scan.wall;
    c["scan_pause_share"] = cDirs * 0.005 / scan.scan.wall;
    c["pausing_walker_wall_s"] = pausing.wallSeconds;
    c["scan_sends_per_dir"] = static_cast<double>(scan.scan.sends) / cDirs;
    c["scan_sends_in_place_per_dir"] = static_cast<double>(scan.scan.inPlace) / cDirs;
    c["scan_posts_per_dir"] = static_cast<double>(scan.scan.posts) / cDirs;
    c["scan_ctx_switches_per_dir"] = static_cast<double>(scan.scan.ctx) / cDirs;
    c["pausing_walker_ctx_switches_per_dir"] = static_cast<double>(pausing.contextSwitches) / cDirs;
    if (sys.known) {
      // perf counts the whole child: the desktop's start and end too, a small part of the whole.
      c["scan_futex_per_dir"] = sys.futex / cDirs;
      c["scan_syscalls_per_dir"] = sys.all / cDirs;
    }
    if (population.known) {
      const double cBatches = static_cast<double>(walked.cBatches);
      c["population_futex_per_batch"] = population.futex / cBatches;
      c["population_futex_per_dir"] = population.futex / cDirs;
      c["population_syscalls_per_dir"] = population.all / cDirs;
    }
    const double cShared = cEntries - 3;  // all but the window directory's ".", ".." and "tree"
    const double cLevels = cDirs - 1;
    c["share_records_per_s"] = cShared / share.share.wall;
    c["share_cpu_us_per_record"] = share.share.cpu * 1e6 / cShared;
    c["share_sends_per_record"] = static_cast<double>(share.share.sends) / cShared;
    c["share_ctx_switches_per_level"] = static_cast<double>(share.share.ctx) / cLevels;
    c["share_pause_share"] = cLevels * 0.005 / share.share.wall;
    c["idle_cpu_ms_per_s"] = share.idleCpuPerS * 1e3;
    if (walkedPausing.cEntries != walked.cEntries) state.SkipWithError("the tree changed");
  }
  bench_trees::RemoveTree(holder);
}

BENCHMARK(BM_Scan)
    ->ArgName("tree")
    ->Arg(static_cast<int>(Shape::Medium))
    ->Arg(static_cast<int>(Shape::Wide))
    ->Arg(static_cast<int>(Shape::Deep))
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = getenv(kEnvDir)) return ScanChildMain(dir);
  if (const char* holder = getenv(kEnvMake)) {
    if (mkdir(holder, 0755) != 0) return 1;
    bench_trees::MakeMedium(std::string(holder) + "/tree");
    return 0;
  }
  SelfPath();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
