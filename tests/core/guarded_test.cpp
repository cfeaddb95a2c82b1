// The guarded-state idiom: the value is only reached under its lock, a waiting handle gives the
// lock up, and a process-wide state is built once whichever thread asks first.
#include "internal/guarded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Counter {
  long count = 0;
  bool ready = false;
};

TEST(Guarded, EveryChangeFromManyThreadsIsKept) {
  plat::Guarded<Counter> counter;
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Both ways of reaching the value exclude each other.
        if ((i + t) % 2 == 0) {
          counter.With([](Counter& c) { ++c.count; });
        } else {
          ++counter.Lock()->count;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(counter.With([](const Counter& c) { return c.count; }), kThreads * kRounds);
}

TEST(Guarded, AWaitingHandleGivesTheLockUpUntilItIsWoken) {
  plat::Guarded<Counter> state;
  std::condition_variable changed;
  std::thread setter([&] {
    // Takes the lock while the main thread waits with its handle.
    auto s = state.Lock();
    s->ready = true;
    changed.notify_all();
  });
  {
    auto s = state.Lock();
    EXPECT_TRUE(s.WaitFor(changed, std::chrono::seconds(30), [&] { return s->ready; }));
  }
  setter.join();
  // And a wait whose condition never comes true ends when its time is up.
  auto s = state.Lock();
  EXPECT_FALSE(s.WaitFor(changed, std::chrono::milliseconds(1), [] { return false; }));
}

struct Built {
  Built() { ++constructions; }
  static inline std::atomic<int> constructions{0};
};

TEST(Guarded, AProcessWideStateIsBuiltOnceForEveryThread) {
  std::vector<std::thread> threads;
  std::vector<Built*> seen(8, nullptr);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = &plat::NeverDestroyed<Built>(); });
  }
  for (std::thread& th : threads) th.join();
  for (Built* b : seen) EXPECT_EQ(b, seen[0]);
  EXPECT_EQ(Built::constructions.load(), 1);
}

}  // namespace
