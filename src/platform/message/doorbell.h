// A doorbell: how one thread waits for "something happened" that other threads announce.
//
// A thread's message queue has one (a send to serve, a post, a paint, a reply: the owner wakes for
// any of them), and so has a thread that sends without a queue (its reply). Exactly one thread,
// the owner, ever waits on a given bell; any thread rings it.
//
// The owner reads a ticket, looks at what it waits for (under whatever lock guards that), and
// waits with the ticket: the wait returns as soon as the bell has rung since the ticket was read,
// so a ring that comes between the look and the wait is never lost.
//
//   const Doorbell::Ticket t = bell.Read();
//   if (nothing to do) bell.Wait(t);          // the owner
//   ... change what the owner looks at ...; bell.Ring();   // any thread, after the change
//
// The wait spins for a short while (the answer to a send usually comes within microseconds),
// yields the processor (so that a peer on the same processor can answer), and then sleeps on a
// futex: a thread that has waited longer than the spin costs no processor time. The spin adapts:
// after a wait that ended asleep the next spins half as long, after one answered while spinning
// twice as long, between kSpinMin and kSpinMax. A ring wakes the owner with a system call only
// when it sleeps: ringing a running or spinning owner is one atomic add.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace plat::core {

class Doorbell {
 public:
  using Ticket = uint32_t;

  // The spin's bounds: the longest covers the usual wake-up of an idle processor of a virtual
  // machine (tens of microseconds), the shortest still catches a reply already on its way.
  static constexpr std::chrono::nanoseconds kSpinMin{2'000};
  static constexpr std::chrono::nanoseconds kSpinMax{50'000};

  Doorbell() = default;
  Doorbell(const Doorbell&) = delete;
  Doorbell& operator=(const Doorbell&) = delete;

  // Any thread: announces a change made before the call.
  void Ring();
  // The owner: the ticket to wait with, read before looking at what to wait for.
  Ticket Read() const { return rung_.load(std::memory_order_acquire); }
  // The owner: returns once the bell rang after `seen` was read (possibly also spuriously).
  void Wait(Ticket seen);
  // As Wait, but returns after `limit` at the latest; false when the time ran out unrung.
  bool WaitFor(Ticket seen, std::chrono::nanoseconds limit);

 private:
  // Spins, then yields, for the current budget; true when the bell rang meanwhile.
  bool Spin(Ticket seen, std::chrono::steady_clock::time_point deadline);
  // Sleeps until rung or until `deadline` (none when `timed` is false); false when it ran out.
  bool Sleep(Ticket seen, bool timed, std::chrono::steady_clock::time_point deadline);
  bool WaitUntil(Ticket seen, bool timed, std::chrono::steady_clock::time_point deadline);

  // Atomic, any thread: counts the rings; the futex word the owner sleeps on.
  std::atomic<uint32_t> rung_{0};
  // Atomic, written by the owner only: 1 while the owner sleeps or is about to. Paired with rung_
  // in sequentially consistent order, so that a ringer either sees it set or the owner sees the
  // ring before it sleeps.
  std::atomic<uint32_t> sleeping_{0};
  // The owner's only (no other thread touches it): how long the next wait spins.
  std::chrono::nanoseconds spinBudget_{kSpinMax};
};

}  // namespace plat::core
