// DosCreateThread: the function runs on its own thread, and a 65536-byte stack carries the
// program's deepest directory scan.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "core/idle.h"
#include "kernel_fixture.h"
#include "support/deep_scan.h"

namespace {

using kerneltest::TempTree;
constexpr APIRET kOk = NO_ERROR;

// A one-shot signal from a started thread to the test, with a generous time limit that only
// guards against a hang.
struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  int value = 0;
  void Set(int v) {
    std::lock_guard lock(mutex);
    value = v;
    done = true;
    cv.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
  }
};

void SetSeven(PVOID p) { static_cast<Done*>(p)->Set(7); }

TEST(DosCreateThread, RunsTheFunctionWithItsArgument) {
  std::set<TID> tids;
  for (int i = 0; i < 3; ++i) {
    Done d;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, SetSeven, &d, CREATE_READY, 65536), kOk);
    ASSERT_TRUE(d.Wait());
    EXPECT_EQ(d.value, 7);
    EXPECT_NE(tid, 0u);
    tids.insert(tid);
  }
  EXPECT_EQ(tids.size(), 3u);
  TID tid = 0;
  EXPECT_EQ(DosCreateThread(nullptr, SetSeven, nullptr, 0, 65536),
            static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosCreateThread(&tid, nullptr, nullptr, 0, 65536),
            static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

// The display gives every thread an alternate signal stack, so that the fatal-signal handler
// that gives the terminal back runs after a stack overflow on any of them.
TEST(DosCreateThread, ThreadHasAnAlternateSignalStack) {
  struct Seen {
    Done done;
    stack_t stack{};
  } seen;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(
                &tid,
                [](PVOID p) {
                  auto* s = static_cast<Seen*>(p);
                  sigaltstack(nullptr, &s->stack);
                  s->done.Set(1);
                },
                &seen, CREATE_READY, 65536),
            kOk);
  ASSERT_TRUE(seen.done.Wait());
  EXPECT_EQ(seen.stack.ss_flags & SS_DISABLE, 0);
  EXPECT_NE(seen.stack.ss_sp, nullptr);
}

// The thread counts as busy from the moment DosCreateThread returns until its function ends.
TEST(DosCreateThread, ThreadIsBusyUntilItsFunctionEnds) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
  } gate;
  ASSERT_TRUE(plat::AllIdle());
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(
                &tid,
                [](PVOID p) {
                  auto* g = static_cast<Gate*>(p);
                  std::unique_lock lock(g->mutex);
                  g->cv.wait(lock, [&] { return g->open; });
                },
                &gate, CREATE_READY, 65536),
            kOk);
  EXPECT_FALSE(plat::AllIdle());
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.cv.notify_all();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!plat::AllIdle() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(plat::AllIdle());
}

using test_support::DeepScan;
using test_support::ScanLevel;

struct ScanJob {
  std::string top;
  DeepScan scan;
  Done done;
};

void ScanThread(PVOID p) {
  auto* job = static_cast<ScanJob*>(p);
  ScanLevel(job->top.c_str(), 1, &job->scan);
  job->done.Set(1);
}

TEST(DosCreateThread, StackHoldsTheDeepestScanAPathAllows) {
  TempTree t;
  // A chain a\a\a... as deep as "<dir>\*.*" stays within CCHMAXPATH characters.
  std::string rel;
  int levels = 0;
  while (t.Kernel(rel + (rel.empty() ? "a" : "\\a")).size() + 4 <= CCHMAXPATH) {
    rel += rel.empty() ? "a" : "\\a";
    std::string host = rel;
    for (char& c : host) c = c == '\\' ? '/' : c;
    t.Dir(host);
    t.File(host + "/file");
    ++levels;
  }
  ASSERT_GT(levels, 100);
  ScanJob job;
  job.top = t.Kernel();
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, ScanThread, &job, CREATE_READY, 65536), kOk);
  ASSERT_TRUE(job.done.Wait());
  EXPECT_FALSE(job.scan.failed);
  EXPECT_EQ(job.scan.deepest, levels + 1);  // the top, then every level of the chain
}

}  // namespace
