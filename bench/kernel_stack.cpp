// How much stack a population thread really uses: the high-water mark of a recursive directory
// scan as deep as a 260-character path allows, with frames of about 500 bytes per level and a
// DosFindFirst / DosFindNext / DosFindClose at each level, as the program's scan makes them.
// The thread runs on a stack of our own, filled with a pattern first; the lowest byte that no
// longer holds the pattern marks the high water. glibc keeps the thread descriptor and the
// static TLS at the top of that stack, so they are part of what is counted, as they are part of
// every DosCreateThread stack. Reported as counters (bytes), not timed.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "pmapi.h"
#include "support/deep_scan.h"
#include "test_desktop.h"

namespace {

constexpr size_t kStackSize = 8 << 20;
constexpr unsigned char kPattern = 0xA5;

// The scan's start and what it found.
struct Scan {
  std::string top;
  test_support::DeepScan found;
};

void* Idle(void*) { return nullptr; }

void* RunScan(void* p) {
  auto* scan = static_cast<Scan*>(p);
  test_support::ScanLevel(scan->top.c_str(), 1, &scan->found);
  return nullptr;
}

// Bytes of the stack used by fn(arg) on a fresh thread, counted from the top of the stack.
size_t HighWater(void* (*fn)(void*), void* arg) {
  void* stack =
      mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return 0;
  std::memset(stack, kPattern, kStackSize);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kStackSize);
  pthread_t t;
  size_t used = 0;
  if (pthread_create(&t, &attr, fn, arg) == 0) {
    pthread_join(t, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(stack);
    size_t low = 0;
    while (low < kStackSize && bytes[low] == kPattern) ++low;
    used = kStackSize - low;
  }
  pthread_attr_destroy(&attr);
  munmap(stack, kStackSize);
  return used;
}

// The deepest chain a\a\a... below a fresh directory whose "<dir>\*.*" fits CCHMAXPATH.
std::string MakeDeepTree(int* levels) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kernel_stack_XXXXXX";
  if (!mkdtemp(root.data())) return "";
  std::string host = root;
  *levels = 0;
  // "C:" + host path with backslashes, + "\a", + "\*.*"
  while (2 + host.size() + 2 + 4 <= CCHMAXPATH) {
    host += "/a";
    mkdir(host.c_str(), 0755);
    std::fclose(std::fopen((host + "/file").c_str(), "w"));
    ++*levels;
  }
  return root;
}

std::string KernelPath(const std::string& host) {
  std::string k = "C:" + host;
  for (char& c : k) c = c == '/' ? '\\' : c;
  return k;
}

void BM_ThreadStackHighWater(benchmark::State& state) {
  int levels = 0;
  const std::string root = MakeDeepTree(&levels);
  if (root.empty()) {
    state.SkipWithError("cannot make the tree");
    return;
  }
  Scan scan{KernelPath(root), {}};
  // One level alone: what a single search of a directory of 100 entries costs on top.
  const std::string flatDir = root + "/flat";
  mkdir(flatDir.c_str(), 0755);
  for (int i = 0; i < 100; ++i) {
    std::fclose(std::fopen((flatDir + "/entry" + std::to_string(i)).c_str(), "w"));
  }
  Scan flat{KernelPath(flatDir), {}};
  size_t idle = 0, deep = 0, one = 0;
  for (auto _ : state) {
    idle = HighWater(Idle, nullptr);
    one = HighWater(RunScan, &flat);
    deep = HighWater(RunScan, &scan);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  state.counters["levels"] = scan.found.deepest;
  state.counters["idle_thread_bytes"] = static_cast<double>(idle);
  state.counters["deep_scan_bytes"] = static_cast<double>(deep);
  state.counters["one_search_bytes"] = static_cast<double>(one - idle);
  state.counters["scan_frames_bytes"] = static_cast<double>(deep - idle);
  state.counters["bytes_per_level"] = static_cast<double>(deep - idle) / scan.found.deepest;
}
BENCHMARK(BM_ThreadStackHighWater)->Iterations(1)->Unit(benchmark::kMillisecond);

// The platform's share on such a thread: joining the window system, cross-thread sends to a
// window of the user-interface thread, and a title change, as a population thread makes them.
MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) return MRFROMLONG(42);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct PlatformJob {
  HWND target = NULLHANDLE;
  bool ok = false;
};

void* PlatformCalls(void* p) {
  auto* job = static_cast<PlatformJob*>(p);
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  bool ok = hmq != NULLHANDLE;
  for (int i = 0; i < 10; ++i) ok &= LONGFROMMR(WinSendMsg(job->target, WM_USER, 0, 0)) == 42;
  ok &= WinSetWindowText(job->target, "TALVERO: Processing C:\\a\\a\\a...") != FALSE;
  if (hmq) WinDestroyMsgQueue(hmq);
  if (hab) WinTerminate(hab);
  job->ok = ok;
  return nullptr;
}

void BM_PlatformCallsStack(benchmark::State& state) {
  plat::testing::TestDesktop desk(80, 25);
  std::atomic<HWND> target{NULLHANDLE};
  desk.Start([&] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "KernelStackTarget", TargetProc, 0, 0);
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, "KernelStackTarget", "target", WS_VISIBLE, 0, 0,
                                      160, 64, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    target = hwnd;
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyWindow(hwnd);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
  });
  if (!desk.WaitFor([&] { return target.load() != NULLHANDLE; })) {
    state.SkipWithError("the user-interface thread did not start");
    return;
  }
  PlatformJob job{target.load(), false};
  size_t idle = 0, used = 0;
  for (auto _ : state) {
    idle = HighWater(Idle, nullptr);
    used = HighWater(PlatformCalls, &job);
  }
  WinPostMsg(target.load(), WM_QUIT, 0, 0);
  int status = 0;
  desk.Join(&status);
  if (!job.ok) state.SkipWithError("a platform call failed");
  state.counters["sends_and_title_bytes"] = static_cast<double>(used - idle);
}
BENCHMARK(BM_PlatformCallsStack)->Iterations(1)->Unit(benchmark::kMillisecond);

// Listing speed: one directory of 10,000 entries read through the search, 100 at a time.
void BM_ListLargeDirectory(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kernel_list_XXXXXX";
  if (!mkdtemp(root.data())) {
    state.SkipWithError("cannot make the directory");
    return;
  }
  for (int i = 0; i < 10000; ++i) {
    std::fclose(std::fopen((root + "/entry" + std::to_string(i)).c_str(), "w"));
  }
  const std::string search = KernelPath(root) + "\\*.*";
  std::string buf(28600, '\0');
  for (auto _ : state) {
    HDIR h = HDIR_SYSTEM;
    ULONG count = 100;
    ULONG total = 0;
    APIRET rc =
        DosFindFirst(search.c_str(), &h, FILE_DIRECTORY, buf.data(), 28600, &count, FIL_STANDARD);
    while (rc == NO_ERROR) {
      total += count;
      rc = DosFindNext(h, buf.data(), 28600, &count);
    }
    DosFindClose(h);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 10002);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_ListLargeDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
