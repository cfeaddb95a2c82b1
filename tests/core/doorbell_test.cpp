// The doorbell a queue's owner waits on: no ring is ever lost, whether it comes before the wait,
// during the spin or while the owner sleeps, from one ringer or from many.
#include "core/doorbell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "core_fixture.h"

namespace {

using plat::core::Doorbell;
using std::chrono::nanoseconds;

constexpr nanoseconds kNoSpin =
    Doorbell::kNoSpin;  // straight to the futex: where a lost ring hangs

TEST(Doorbell, ARingBetweenTheLookAndTheWaitEndsTheWait) {
  const struct Case {
    const char* what;
    nanoseconds spin;
  } cases[] = {{"sleeping at once", kNoSpin}, {"spinning first", Doorbell::kIdleSpin}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doorbell bell;
    const Doorbell::Ticket seen = bell.Read();
    bell.Ring();
    bell.Wait(seen, c.spin);  // returns at once: a hang here is the fault
    EXPECT_NE(bell.Read(), seen);
    EXPECT_TRUE(bell.WaitFor(seen, c.spin, std::chrono::milliseconds(1)));
  }
}

TEST(Doorbell, ATimedWaitNobodyRingsRunsOutAndSaysSo) {
  Doorbell bell;
  const Doorbell::Ticket seen = bell.Read();
  EXPECT_FALSE(bell.WaitFor(seen, kNoSpin, std::chrono::milliseconds(1)));
  EXPECT_FALSE(bell.WaitFor(seen, Doorbell::kIdleSpin, std::chrono::microseconds(1)));
  EXPECT_EQ(bell.Read(), seen);
}

// Every turn of a ping-pong and every event of many ringers reaches its owner. The owners wait
// with the ticket read before they look, exactly as a queue's owner does; a ring lost on its way
// to a sleeping owner stops the exchange, which the guard turns into a failure.
TEST(Doorbell, NoRingIsLostBetweenThreads) {
  const struct Case {
    const char* what;
    int ringers;  // 0: a ping-pong between two owners
    int rounds;
    nanoseconds spin;
  } cases[] = {
      {"ping-pong, sleeping every turn", 0, 3000, kNoSpin},
      {"ping-pong, spinning first", 0, 3000, Doorbell::kIdleSpin},
      {"four ringers, one sleeping owner", 4, 2000, kNoSpin},
      {"four ringers, one spinning owner", 4, 2000, Doorbell::kReplySpin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doorbell mine, theirs;
    std::atomic<int> sent{0}, answered{0};
    std::atomic<bool> stop{false};
    // Waits on `bell` until `count` reaches `want` (or the test gives up).
    auto awaitCount = [&](Doorbell& bell, std::atomic<int>& count, int want) {
      for (;;) {
        const Doorbell::Ticket seen = bell.Read();
        if (count.load() >= want || stop) return;
        bell.Wait(seen, c.spin);
      }
    };
    std::vector<std::thread> peers;
    const int total = c.ringers == 0 ? c.rounds : c.ringers * c.rounds;
    if (c.ringers == 0) {
      peers.emplace_back([&] {
        for (int i = 1; i <= c.rounds && !stop; ++i) {
          awaitCount(theirs, sent, i);
          ++answered;
          mine.Ring();
        }
      });
    } else {
      for (int r = 0; r < c.ringers; ++r) {
        peers.emplace_back([&] {
          for (int i = 0; i < c.rounds; ++i) {
            ++answered;
            mine.Ring();
          }
        });
      }
    }
    auto owner = std::async(std::launch::async, [&] {
      if (c.ringers == 0) {
        for (int i = 1; i <= c.rounds && !stop; ++i) {
          ++sent;
          theirs.Ring();
          awaitCount(mine, answered, i);
        }
      } else {
        awaitCount(mine, answered, total);
      }
    });
    const bool finished = owner.wait_for(core_test::kGuard) == std::future_status::ready;
    EXPECT_TRUE(finished) << "a ring was lost: " << answered << " of " << total;
    if (!finished) {
      stop = true;  // let the stuck owners go, so that the threads can be joined
      mine.Ring();
      theirs.Ring();
    }
    owner.wait();
    for (std::thread& t : peers) t.join();
    EXPECT_EQ(answered, total);
  }
}

// A ring says whether it had to wake the owner (a sender then spins only briefly for the reply),
// and an owner's idle spin follows what its idle waits found: none after two in a row that had to
// sleep and were rung late, full again once one is rung within its spin or soon after it began; a
// timed wait that ran out changes nothing.
TEST(Doorbell, RingsTellASleepingOwnerAndIdleSpinsFollowWhatTheyFound) {
  Doorbell bell;
  // Rings once the owner sleeps: the ring its spin cannot have seen. Says what Ring said.
  auto ringWhenAsleep = [&bell] {
    return std::async(std::launch::async, [&bell] {
      const auto giveUp = std::chrono::steady_clock::now() + core_test::kGuard;
      while (!bell.OwnerSleeps() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
      }
      return bell.Ring();
    });
  };
  EXPECT_FALSE(bell.Ring()) << "nobody waits";
  EXPECT_EQ(bell.IdleSpin(), Doorbell::kIdleSpin);

  for (int miss = 1; miss <= 2; ++miss) {
    auto ringer = ringWhenAsleep();
    bell.WaitIdle(bell.Read());
    EXPECT_TRUE(ringer.get()) << "the owner slept: the ring woke it";
    EXPECT_EQ(bell.IdleSpin(), miss < 2 ? Doorbell::kIdleSpin : Doorbell::kNoSpin) << miss;
  }
  EXPECT_FALSE(bell.WaitIdleFor(bell.Read(), std::chrono::milliseconds(1)));
  EXPECT_EQ(bell.IdleSpin(), Doorbell::kNoSpin) << "running out says nothing";

  // Sleeping at once, rung late: still no spin. The ringer waits past the soon mark after the
  // owner fell asleep, so the wait began longer ago than that.
  auto late = std::async(std::launch::async, [&bell] {
    const auto giveUp = std::chrono::steady_clock::now() + core_test::kGuard;
    while (!bell.OwnerSleeps() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    std::this_thread::sleep_for(Doorbell::kIdleRingSoon * 10);
    return bell.Ring();
  });
  bell.WaitIdle(bell.Read());
  EXPECT_TRUE(late.get());
  EXPECT_EQ(bell.IdleSpin(), Doorbell::kNoSpin) << "a late ring to a wait that did not spin";

  const Doorbell::Ticket seen = bell.Read();
  EXPECT_FALSE(bell.Ring());
  bell.WaitIdle(seen);  // seen at once, by the look of a wait that does not spin
  EXPECT_EQ(bell.IdleSpin(), Doorbell::kIdleSpin);
}

// Whether an idle wait's ring came soon enough after the wait began to say that rings come in a
// burst (the next send of a running peer), worth spinning for.
TEST(Doorbell, IdleRingsSoonAfterTheWaitBeganBringTheSpinBack) {
  const struct {
    nanoseconds latency;
    bool soon;
  } cases[] = {{nanoseconds(0), true},
               {Doorbell::kIdleRingSoon, true},
               {Doorbell::kIdleRingSoon + nanoseconds(1), false},
               {std::chrono::milliseconds(5), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Doorbell::IdleRingSoon(c.latency), c.soon) << c.latency.count();
  }
  EXPECT_LT(Doorbell::kIdleRingSoon, Doorbell::kIdleSpin) << "a full idle spin sees a soon ring";
}

// A reply wait spins long while replies come within the long spin: after one that slept and
// whose ring came later, the next ones spin briefly (a spin outlasted costs its whole length); a
// brief spin that sees its ring says nothing of the long one.
TEST(Doorbell, ReplySpinsFollowHowSoonRepliesCame) {
  const struct {
    nanoseconds latency;
    bool pays;
  } cases[] = {{nanoseconds(0), true},
               {Doorbell::kReplySpin, true},
               {Doorbell::kReplySpin + nanoseconds(1), false},
               {std::chrono::milliseconds(5), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Doorbell::ReplySpinPays(c.latency), c.pays) << c.latency.count();
  }

  Doorbell bell;
  EXPECT_EQ(bell.ReplySpin(), Doorbell::kReplySpin);
  // Rung once the owner sleeps, after its whole long spin: later than that spin could see.
  auto ringer = std::async(std::launch::async, [&bell] {
    const auto giveUp = std::chrono::steady_clock::now() + core_test::kGuard;
    while (!bell.OwnerSleeps() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    return bell.Ring();
  });
  bell.WaitReply(bell.Read());
  EXPECT_TRUE(ringer.get()) << "the owner slept: the ring woke it";
  EXPECT_EQ(bell.ReplySpin(), Doorbell::kBriefSpin);

  const Doorbell::Ticket seen = bell.Read();
  EXPECT_FALSE(bell.Ring());
  bell.WaitReply(seen);  // seen at once, within the brief spin
  EXPECT_EQ(bell.ReplySpin(), Doorbell::kBriefSpin) << "a brief spin that saw its ring";
}

}  // namespace
