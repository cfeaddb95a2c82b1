// Whole-tree scan and shared fill of a generated tree of about 100,000 entries in 10,000
// directories, on the headless desktop.
//
// Scan: CPU time (user + sys of the whole process) per entry, beside `find DIR -printf
// '%s %T@ %y\n'` on the same tree in the same run (goal: within 2x of find's). The scan pauses
// 5 ms after every directory by design; that is reported as its share of the wall time and is
// not counted against the CPU figure.
//
// Shared fill: a second window opened on the directory that holds the whole tree; records per
// second, and the share of its time spent in cross-thread sends (everything the fill thread does
// apart from its pauses is a send to the user-interface thread).
//
// Also reported: the CPU the idle desktop uses per second with the windows open, and the scan's
// CPU per entry with that share taken out (the scan's own cost beside the display's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "talvero.h"
#include "test_desktop.h"

namespace {

constexpr int kTopDirs = 100;
constexpr int kSubDirs = 99;
constexpr int kFilesPerLeaf = 9;

struct Tree {
  std::string root;
  long cEntries = 0;  // every record the scan makes, "." and ".." included
  long cDirs = 0;     // directories read
};

Tree MakeTree() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/talvero-bench-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) abort();
  Tree t;
  t.root = buf.data();
  std::string all = t.root + "/all";
  std::filesystem::create_directory(all);
  t.cEntries = 3;  // ".", ".." and "all" in the window's directory
  t.cDirs = 2;
  for (int i = 0; i < kTopDirs; i++) {
    std::string top = all + "/d" + std::to_string(i);
    std::filesystem::create_directory(top);
    t.cEntries += 1 + 2;
    t.cDirs++;
    for (int j = 0; j < kSubDirs; j++) {
      std::string sub = top + "/s" + std::to_string(j);
      std::filesystem::create_directory(sub);
      t.cEntries += 1 + 2;
      t.cDirs++;
      for (int k = 0; k < kFilesPerLeaf; k++) {
        int fd =
            open((sub + "/file" + std::to_string(k) + ".dat").c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
        t.cEntries++;
      }
    }
  }
  t.cEntries += 2;  // "all"'s own "." and ".."
  return t;
}

double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1e6;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of one `find` over the tree, its output thrown away.
double FindCpuSeconds(const std::string& root) {
  double before = CpuSeconds(RUSAGE_CHILDREN);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    execlp("find", "find", root.c_str(), "-printf", "%s %T@ %y\n", (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return CpuSeconds(RUSAGE_CHILDREN) - before;
}

std::string ProgramPath(const std::string& host) {
  std::string s = "C:";
  for (char c : host) s += c == '/' ? '\\' : c;
  return s;
}

struct Found {
  HWND hwndFrame = NULLHANDLE;
  HWND hwndClient = NULLHANDLE;
  HWND hwndCnr = NULLHANDLE;
};

// Waits without loading the processor: the desktop's own wait polls fast, which would be counted
// as the scan's CPU time.
template <class Pred>
void WaitSlowly(Pred pred) {
  while (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

Found WindowTitled(plat::testing::TestDesktop& desk, const std::string& title) {
  Found f;
  for (const auto& tw : desk.TopLevelWindows()) {
    if (tw.title != title) continue;
    f.hwndFrame = tw.hwnd;
    f.hwndClient = WinWindowFromID(tw.hwnd, FID_CLIENT);
    f.hwndCnr = WinWindowFromID(f.hwndClient, CNR_DIRECTORY);
  }
  return f;
}

void BM_ScanAndSharedFill(benchmark::State& state) {
  Tree tree = MakeTree();
  const std::string dir = ProgramPath(tree.root);
  for (auto _ : state) {
    plat::testing::TestDesktop desk;
    double cpu0 = CpuSeconds(RUSAGE_SELF), wall0 = Now();
    desk.StartMain(TalveroMain, {"talvero", dir});
    const std::string filled = "TALVERO [" + dir + "]";
    WaitSlowly([&] { return WindowTitled(desk, filled).hwndFrame != NULLHANDLE; });
    double cpuScan = CpuSeconds(RUSAGE_SELF) - cpu0, wallScan = Now() - wall0;

    double cpuFind = FindCpuSeconds(tree.root);
    Found w1 = WindowTitled(desk, filled);

    // The shared fill: Enter on "all", which holds the whole tree.
    PCNRITEM pciAll = nullptr;
    std::thread([&] {
      HAB hab = WinInitialize(0);
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      pciAll = (PCNRITEM)PVOIDFROMMR(
          WinSendMsg(w1.hwndCnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
      while (pciAll != nullptr && strcmp((const char*)pciAll->szFileName, "all") != 0) {
        pciAll = (PCNRITEM)PVOIDFROMMR(WinSendMsg(w1.hwndCnr, CM_QUERYRECORD, MPFROMP(pciAll),
                                                  MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
      }
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    }).join();
    NOTIFYRECORDENTER nre{w1.hwndCnr, TRUE, (PRECORDCORE)pciAll};
    double wall1 = Now();
    WinPostMsg(w1.hwndClient, WM_CONTROL, MPFROM2SHORT(CNR_DIRECTORY, CN_ENTER), MPFROMP(&nre));
    const std::string filled2 = "TALVERO [" + dir + "\\all]";
    WaitSlowly([&] { return WindowTitled(desk, filled2).hwndFrame != NULLHANDLE; });
    double wallShare = Now() - wall1;
    long cShared = tree.cEntries - 3;
    long cLevels = tree.cDirs - 1;

    // What the desktop costs doing nothing (the display's own work), so that the scan's CPU can
    // be shown with and without it.
    double cpuIdle0 = CpuSeconds(RUSAGE_SELF), wallIdle0 = Now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double idleCpuPerS = (CpuSeconds(RUSAGE_SELF) - cpuIdle0) / (Now() - wallIdle0);

    double pauseScan = tree.cDirs * 0.005, pauseShare = cLevels * 0.005;
    state.counters["idle_cpu_ms_per_s"] = idleCpuPerS * 1e3;
    state.counters["scan_net_cpu_us_per_entry"] =
        (cpuScan - idleCpuPerS * wallScan) * 1e6 / tree.cEntries;
    state.counters["entries"] = (double)tree.cEntries;
    state.counters["scan_cpu_us_per_entry"] = cpuScan * 1e6 / tree.cEntries;
    state.counters["find_cpu_us_per_entry"] = cpuFind * 1e6 / tree.cEntries;
    state.counters["scan_vs_find"] = cpuFind > 0 ? cpuScan / cpuFind : 0;
    state.counters["scan_wall_s"] = wallScan;
    state.counters["scan_pause_share"] = pauseScan / wallScan;
    state.counters["share_records_per_s"] = cShared / wallShare;
    state.counters["share_wall_s"] = wallShare;
    state.counters["share_send_share"] =
        wallShare > pauseShare ? (wallShare - pauseShare) / wallShare : 0;

    for (const auto& tw : desk.TopLevelWindows()) {
      HWND hwndClient = WinWindowFromID(tw.hwnd, FID_CLIENT);
      if (hwndClient != NULLHANDLE) WinPostMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID);
    }
    int status = 0;
    desk.Join(&status, 600 * 1000);
  }
  std::error_code ec;
  std::filesystem::remove_all(tree.root, ec);
}

BENCHMARK(BM_ScanAndSharedFill)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
