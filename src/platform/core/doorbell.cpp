// The doorbell's spin, yield and futex sleep (Linux futexes on the ring counter itself).
#include "core/doorbell.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace plat::core {
namespace {

// Sleeps while *word holds `expected`, for `limit` at most when given. Returns on a wake-up, a
// signal, a timeout or a word already changed: the caller looks again in every case.
void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* limit) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, limit,
          nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

// The spins between two looks at the clock: a clock read costs about as much as a few of them.
constexpr int kSpinsPerClockRead = 32;
}  // namespace

static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == 4,
              "the futex word must be a plain 32-bit integer");

bool Doorbell::Ring() {
  ringerCpu_.store(sched_getcpu(), std::memory_order_relaxed);
  rung_.fetch_add(1, std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_seq_cst) == 0) return false;
  FutexWakeAll(&rung_);
  return true;
}

bool Doorbell::Spin(Ticket seen, Clock::time_point spinEnd) {
  if (ringerCpu_.load(std::memory_order_relaxed) == sched_getcpu()) {
    for (;;) {
      if (rung_.load(std::memory_order_acquire) != seen) return true;
      if (Clock::now() >= spinEnd) return false;
      sched_yield();
    }
  }
  for (;;) {
    for (int i = 0; i < kSpinsPerClockRead; ++i) {
      if (rung_.load(std::memory_order_acquire) != seen) return true;
      CpuRelax();
    }
    if (Clock::now() >= spinEnd) return false;
  }
}

bool Doorbell::Sleep(Ticket seen, bool timed, Clock::time_point deadline) {
  sleeping_.store(1, std::memory_order_seq_cst);
  bool rang = true;
  while (rung_.load(std::memory_order_seq_cst) == seen) {
    if (!timed) {
      FutexWait(&rung_, seen, nullptr);
      continue;
    }
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      rang = false;
      break;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec limit{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
    FutexWait(&rung_, seen, &limit);
  }
  sleeping_.store(0, std::memory_order_relaxed);
  return rang;
}

bool Doorbell::WaitUntil(Ticket seen, std::chrono::nanoseconds spin, bool timed,
                         Clock::time_point deadline, bool* rangInSpin) {
  const bool rang = Spin(seen, std::min(Clock::now() + spin, deadline));
  if (rangInSpin) *rangInSpin = rang;
  if (rang) return true;
  return Sleep(seen, timed, deadline);
}

void Doorbell::Wait(Ticket seen, std::chrono::nanoseconds spin) {
  WaitUntil(seen, spin, false, Clock::time_point::max());
}

bool Doorbell::WaitFor(Ticket seen, std::chrono::nanoseconds spin, std::chrono::nanoseconds limit) {
  return WaitUntil(seen, spin, true, Clock::now() + limit);
}

std::chrono::nanoseconds Doorbell::IdleSpin() const {
  return idleMisses_ >= 2 ? kBriefSpin : kIdleSpin;
}

bool Doorbell::WaitIdleUntil(Ticket seen, bool timed, Clock::time_point deadline) {
  bool rangInSpin = false;
  const bool rang = WaitUntil(seen, IdleSpin(), timed, deadline, &rangInSpin);
  // A timed wait that simply ran out says nothing of how soon rings come.
  if (rang) idleMisses_ = rangInSpin ? 0 : std::min(idleMisses_ + 1, 2);
  return rang;
}

void Doorbell::WaitIdle(Ticket seen) { WaitIdleUntil(seen, false, Clock::time_point::max()); }

bool Doorbell::WaitIdleFor(Ticket seen, std::chrono::nanoseconds limit) {
  return WaitIdleUntil(seen, true, Clock::now() + limit);
}

}  // namespace plat::core
