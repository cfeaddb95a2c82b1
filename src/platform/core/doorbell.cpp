// The doorbell's spin, yield and futex sleep (Linux futexes on the ring counter itself; a
// condition variable under ThreadSanitizer).
#include "core/doorbell.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <ctime>
#include <iterator>

#include "internal/guarded.h"

namespace plat::core {
namespace {

#if defined(__SANITIZE_THREAD__)
#define TALVERO_DOORBELL_PARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TALVERO_DOORBELL_PARKS 1
#endif
#endif

#if defined(TALVERO_DOORBELL_PARKS)
// Under ThreadSanitizer the sleep is a wait on a condition variable instead of a raw futex call:
// the sanitizer does not see a raw system call as blocking, so it would hold a signal sent to a
// sleeping thread (SIGTERM, Ctrl+Z) until the thread woke for something else, and it does not see
// the ordering a futex wake gives. A word's sleepers park on one of a few buckets chosen by its
// address; a wake takes the bucket's lock after the word changed, so a sleeper either saw the
// change under that lock or is already waiting when the wake comes.
struct Bucket {
  Bucket() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
  }
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // guards the sleeps on `cond`
  pthread_cond_t cond;
};

struct Buckets {
  Bucket of[64];
};

Bucket& BucketOf(const std::atomic<uint32_t>* word) {
  Buckets& all = NeverDestroyed<Buckets>();
  return all.of[(reinterpret_cast<uintptr_t>(word) >> 4) % std::size(all.of)];
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* limit) {
  Bucket& b = BucketOf(word);
  timespec deadline{};
  if (limit) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += limit->tv_sec;
    deadline.tv_nsec += limit->tv_nsec;
    if (deadline.tv_nsec >= 1'000'000'000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1'000'000'000;
    }
  }
  pthread_mutex_lock(&b.lock);
  if (word->load(std::memory_order_seq_cst) == expected) {
    if (limit) {
      pthread_cond_timedwait(&b.cond, &b.lock, &deadline);
    } else {
      pthread_cond_wait(&b.cond, &b.lock);
    }
  }
  pthread_mutex_unlock(&b.lock);
}

void FutexWakeAll(std::atomic<uint32_t>* word) {
  Bucket& b = BucketOf(word);
  pthread_mutex_lock(&b.lock);
  pthread_mutex_unlock(&b.lock);
  pthread_cond_broadcast(&b.cond);
}
#else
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
#endif

// The spins between two looks at the clock: a clock read costs about as much as a few of them.
constexpr int kSpinsPerClockRead = 32;
}  // namespace

static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == 4,
              "the futex word must be a plain 32-bit integer");

bool Doorbell::Ring() {
  ringerCpu_.store(sched_getcpu(), std::memory_order_relaxed);
  rung_.fetch_add(1, std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_seq_cst) == 0) return false;
  wokenAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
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
  // A spin of nothing only looks: the clock and the pauses between its looks would cost more.
  const bool rang = spin <= std::chrono::nanoseconds::zero()
                        ? rung_.load(std::memory_order_acquire) != seen
                        : Spin(seen, std::min(Clock::now() + spin, deadline));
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

void Doorbell::WaitReply(Ticket seen) {
  const Clock::time_point start = Clock::now();
  const std::chrono::nanoseconds spin = ReplySpin();
  bool rangInSpin = false;
  WaitUntil(seen, spin, false, Clock::time_point::max(), &rangInSpin);
  if (rangInSpin) {
    // A long spin that saw its ring paid; a brief one says nothing of the long one.
    if (spin == kReplySpin) replyBrief_ = false;
    return;
  }
  // The stamp of the ring that woke this sleep; one from before the wait (the owner saw the ring
  // before the ringer stamped it) says nothing.
  const Clock::time_point rang{Clock::duration{wokenAt_.load(std::memory_order_relaxed)}};
  if (rang >= start) replyBrief_ = !ReplySpinPays(rang - start);
}

std::chrono::nanoseconds Doorbell::IdleSpin() const {
  return idleMisses_ >= 2 ? kNoSpin : kIdleSpin;
}

bool Doorbell::WaitIdleUntil(Ticket seen, bool timed, Clock::time_point deadline) {
  const Clock::time_point start = Clock::now();
  bool rangInSpin = false;
  const bool rang = WaitUntil(seen, IdleSpin(), timed, deadline, &rangInSpin);
  // A timed wait that simply ran out says nothing of how soon rings come.
  if (!rang) return false;
  if (rangInSpin) {
    idleMisses_ = 0;
    return true;
  }
  // The stamp of the ring that woke this sleep; one from before the wait says nothing (and counts
  // as late). A sleep that spun the full idle spin was rung later than kIdleRingSoon anyway.
  const Clock::time_point rung{Clock::duration{wokenAt_.load(std::memory_order_relaxed)}};
  const bool soon = rung >= start && IdleRingSoon(rung - start);
  idleMisses_ = soon ? 0 : std::min(idleMisses_ + 1, 2);
  return true;
}

void Doorbell::WaitIdle(Ticket seen) { WaitIdleUntil(seen, false, Clock::time_point::max()); }

bool Doorbell::WaitIdleFor(Ticket seen, std::chrono::nanoseconds limit) {
  return WaitIdleUntil(seen, true, Clock::now() + limit);
}

}  // namespace plat::core
