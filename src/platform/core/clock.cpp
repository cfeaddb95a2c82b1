// The desktop's clock: the steady clock plus what tests moved it on by. One atomic offset, so
// that any thread reads it without a lock.
#include <atomic>

#include "core/desktop_clock.h"

namespace plat {
namespace {

// Nanoseconds added to the steady clock; only tests change it.
std::atomic<int64_t> clockOffset{0};

}  // namespace

std::chrono::steady_clock::time_point DesktopNow() {
  return std::chrono::steady_clock::now() +
         std::chrono::nanoseconds(clockOffset.load(std::memory_order_relaxed));
}

void AdvanceDesktopClock(std::chrono::steady_clock::duration by) {
  clockOffset.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(by).count(),
                        std::memory_order_relaxed);
}

void ResetDesktopClock() { clockOffset.store(0, std::memory_order_relaxed); }

}  // namespace plat
