// A rename while 50 directory windows show the record: the program on a headless desktop, one
// window on a tree and 49 opened on its directory X, all holding X's file record. Each iteration
// edits the file's name in one of them through the container's own direct edit and times the
// end of the edit (CM_CLOSEEDIT: CN_ENDEDIT, DosMove, the record's new name, CM_INVALIDATERECORD
// to every directory window) and the time until every container has redrawn the record, that is
// until the program is idle again (goal: under one 20 ms frame).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "talvero.h"
#include "test_desktop.h"

namespace {

constexpr int kWindows = 50;
using Clock = std::chrono::steady_clock;

// Runs fn on a thread of its own with an anchor block and a queue (the benchmark's own thread
// has none, so that the program's idleness can be told).
void OnQueueThread(const std::function<void()>& fn) {
  std::thread th([&] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    fn();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  th.join();
}

// Waits until every thread with a queue waits for messages: every window has painted.
bool WaitProgramIdle() {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!plat::testing::AllIdle()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

PCNRITEM ChildNamed(HWND hwndCnr, PCNRITEM pciParent, const std::string& name) {
  PCNRITEM found = nullptr;
  OnQueueThread([&] {
    USHORT usWhat = pciParent ? CMA_FIRSTCHILD : CMA_FIRST;
    PCNRITEM pci = pciParent;
    for (;;) {
      pci = (PCNRITEM)PVOIDFROMMR(
          WinSendMsg(hwndCnr, CM_QUERYRECORD, MPFROMP(pci), MPFROM2SHORT(usWhat, CMA_ITEMORDER)));
      if (pci == nullptr || pci == (PCNRITEM)-1) return;
      if (name == (const char*)pci->szFileName) {
        found = pci;
        return;
      }
      usWhat = CMA_NEXT;
    }
  });
  return found;
}

struct Window {
  HWND hwndFrame, hwndClient, hwndCnr;
  std::string title;
};

std::vector<Window> DirectoryWindows(plat::testing::TestDesktop& desk) {
  std::vector<Window> out;
  for (const auto& tw : desk.TopLevelWindows()) {
    HWND hwndClient = WinWindowFromID(tw.hwnd, FID_CLIENT);
    char szClass[50] = {0};
    WinQueryClassName(hwndClient, sizeof szClass, szClass);
    if (std::string(szClass) != WINDOW_CLASS_NAME) continue;
    HWND hwndCnr = WinWindowFromID(hwndClient, CNR_DIRECTORY);
    if (hwndCnr != NULLHANDLE) out.push_back({tw.hwnd, hwndClient, hwndCnr, tw.title});
  }
  return out;
}

class Program {
 public:
  Program() {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvero-bench-XXXXXX";
    root_ = mkdtemp(templ.data()) ? templ : "";
    std::filesystem::create_directories(root_ + "/X");
    for (int i = 0; i < 20; i++)
      std::fclose(std::fopen((root_ + "/X/f" + std::to_string(i)).c_str(), "w"));
    std::fclose(std::fopen((root_ + "/X/name-a").c_str(), "w"));
    dir_ = "C:";
    for (char c : root_) dir_ += c == '/' ? '\\' : c;
    desk_.StartMain(TalveroMain, {"talvero", dir_});
  }
  ~Program() {
    for (const Window& w : DirectoryWindows(desk_)) WinPostMsg(w.hwndClient, WM_CLOSE, 0, 0);
    int status = 0;
    desk_.Join(&status, 30000);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // The first window, then 49 opened on X by Enter; false when they are not all filled in time.
  bool OpenWindows() {
    const std::string filled = "TALVERO [" + dir_ + "]";
    const std::string filledX = "TALVERO [" + dir_ + "\\X]";
    auto count = [&](const std::string& title) {
      int n = 0;
      for (const Window& w : DirectoryWindows(desk_)) n += w.title == title;
      return n;
    };
    if (!desk_.WaitFor([&] { return count(filled) == 1; }, 30000)) return false;
    const Window first = DirectoryWindows(desk_)[0];
    PCNRITEM x = ChildNamed(first.hwndCnr, nullptr, "X");
    for (int i = 1; i < kWindows; i++) {
      auto nre = std::make_unique<NOTIFYRECORDENTER>();
      *nre = NOTIFYRECORDENTER{first.hwndCnr, TRUE, (PRECORDCORE)x};
      WinPostMsg(first.hwndClient, WM_CONTROL, MPFROM2SHORT(CNR_DIRECTORY, CN_ENTER),
                 MPFROMP(nre.get()));
      entered_.push_back(std::move(nre));
    }
    if (!desk_.WaitFor([&] { return count(filledX) == kWindows - 1; }, 60000)) return false;
    for (const Window& w : DirectoryWindows(desk_)) {
      if (w.title == filledX) edited_ = w;
    }
    record_ = ChildNamed(edited_.hwndCnr, nullptr, "name-a");
    return record_ != nullptr && WaitProgramIdle();
  }

  // Opens the edit of the record's name and types the next name into the field.
  void StartEdit() {
    next_ = next_ == "name-a" ? "name-b" : "name-a";
    OnQueueThread([&] {
      CNREDITDATA ced{};
      ced.cb = sizeof ced;
      ced.hwndCnr = edited_.hwndCnr;
      ced.pRecord = (PRECORDCORE)record_;
      WinSendMsg(edited_.hwndCnr, CM_OPENEDIT, MPFROMP(&ced), MPVOID);
      WinSetWindowText(WinWindowFromID(edited_.hwndCnr, CID_MLE), next_.c_str());
    });
  }

  // Ends the edit; returns the milliseconds until the end was handled and until all redrew.
  std::pair<double, double> EndEdit() {
    Clock::time_point t0, t1;
    OnQueueThread([&] {
      t0 = Clock::now();
      WinSendMsg(edited_.hwndCnr, CM_CLOSEEDIT, MPVOID, MPVOID);
      t1 = Clock::now();
    });
    WaitProgramIdle();
    const auto t2 = Clock::now();
    auto ms = [](Clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count();
    };
    return {ms(t1 - t0), ms(t2 - t0)};
  }

  bool Renamed() const { return std::string((const char*)record_->szFileName) == next_; }

 private:
  plat::testing::TestDesktop desk_;
  std::string root_, dir_, next_ = "name-a";
  std::vector<std::unique_ptr<NOTIFYRECORDENTER>> entered_;
  Window edited_{};
  PCNRITEM record_ = nullptr;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_RenameSeenIn50Windows(benchmark::State& state) {
  Program program;
  if (!program.OpenWindows()) {
    state.SkipWithError("the 50 windows were not filled in time");
    return;
  }
  std::vector<double> endMs, redrawnMs;
  for (auto _ : state) {
    program.StartEdit();
    if (!WaitProgramIdle()) {
      state.SkipWithError("the program did not come to rest");
      return;
    }
    const auto [end, redrawn] = program.EndEdit();
    if (!program.Renamed()) {
      state.SkipWithError("the record was not renamed");
      return;
    }
    endMs.push_back(end);
    redrawnMs.push_back(redrawn);
    state.SetIterationTime(redrawn / 1000);
  }
  state.counters["edit_end_ms"] = Median(endMs);
  state.counters["all_redrawn_ms"] = Median(redrawnMs);  // goal: under 20
  state.counters["all_redrawn_max_ms"] = *std::max_element(redrawnMs.begin(), redrawnMs.end());
}
BENCHMARK(BM_RenameSeenIn50Windows)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
