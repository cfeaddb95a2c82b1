/*
 * Keeps three running totals that threads raise without a lock; nothing here resets them.
 */
#include "core/send_post_counters.h"

#include <atomic>

namespace plat::core {
namespace {

// Shared by every thread; atomics, so no lock.
std::atomic<uint64_t> g_crossThreadSends{0};
// Not included in g_crossThreadSends: SendInternal returns before SendAcross counts.
std::atomic<uint64_t> g_answeredInPlace{0};
std::atomic<uint64_t> g_posts{0};

}  // namespace

void CountCrossThreadSend() { g_crossThreadSends.fetch_add(1, std::memory_order_relaxed); }
void CountSendAnsweredInPlace() { g_answeredInPlace.fetch_add(1, std::memory_order_relaxed); }
// Queue::Post counts even a post the closed queue then refuses; PostNotice counts only a notice it
// queues.
void CountPost() { g_posts.fetch_add(1, std::memory_order_relaxed); }

uint64_t CrossThreadSendCount() { return g_crossThreadSends.load(std::memory_order_relaxed); }
uint64_t SendsAnsweredInPlaceCount() { return g_answeredInPlace.load(std::memory_order_relaxed); }
uint64_t PostCount() { return g_posts.load(std::memory_order_relaxed); }

}  // namespace plat::core
