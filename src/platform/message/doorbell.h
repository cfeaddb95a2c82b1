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
// The wait spins for a while given by the caller (kReplySpin for a reply on its way, kIdleSpin
// for a message loop with nothing to do) and then sleeps on a futex: a thread that has waited
// longer than its spin costs no processor time. How it spins adapts to where the threads run:
// the bell keeps the processor of its last ringer, and an owner on that same processor yields it
// (the ringer, or the peer it speaks for, may need it to answer), while one on another processor
// spins with the processor's pause, which sees a ring soonest. A ring wakes the owner with a
// system call only when it sleeps: ringing a running or spinning owner is one atomic add.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace plat::core {

// Tells the processor this is a spin (a sibling hyperthread gets the core meanwhile).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

class Doorbell {
 public:
  using Ticket = uint32_t;

  // A reply is on its way: spin long enough to cover the wake-up of a peer that slept (an idle
  // processor of a virtual machine takes tens of microseconds), so that a send to a sleeping
  // thread costs one futex call, the peer's wake-up, and no sleep of the sender.
  static constexpr std::chrono::nanoseconds kReplySpin{50'000};
  // Nothing to do yet: spin briefly, for the next of a burst of messages (a send that follows the
  // reply to the one before), then sleep.
  static constexpr std::chrono::nanoseconds kIdleSpin{20'000};
  Doorbell() = default;
  Doorbell(const Doorbell&) = delete;
  Doorbell& operator=(const Doorbell&) = delete;

  // Any thread: announces a change made before the call.
  void Ring();
  // The owner: the ticket to wait with, read before looking at what to wait for.
  Ticket Read() const { return rung_.load(std::memory_order_acquire); }
  // The owner: returns once the bell rang after `seen` was read (possibly also spuriously),
  // spinning for `spin` before it sleeps.
  void Wait(Ticket seen, std::chrono::nanoseconds spin);
  // As Wait, but returns after `limit` at the latest; false when the time ran out unrung.
  bool WaitFor(Ticket seen, std::chrono::nanoseconds spin, std::chrono::nanoseconds limit);

 private:
  using Clock = std::chrono::steady_clock;
  // Pauses or yields until `spinEnd`; true when the bell rang meanwhile.
  bool Spin(Ticket seen, Clock::time_point spinEnd);
  // Sleeps until rung or until `deadline` (none when `timed` is false); false when it ran out.
  bool Sleep(Ticket seen, bool timed, Clock::time_point deadline);
  bool WaitUntil(Ticket seen, std::chrono::nanoseconds spin, bool timed,
                 Clock::time_point deadline);

  // Atomic, any thread: counts the rings; the futex word the owner sleeps on.
  std::atomic<uint32_t> rung_{0};
  // Atomic, written by the owner only: 1 while the owner sleeps or is about to. Paired with rung_
  // in sequentially consistent order, so that a ringer either sees it set or the owner sees the
  // ring before it sleeps.
  std::atomic<uint32_t> sleeping_{0};
  // Atomic, any thread: the processor the last ringer ran on (a hint, read relaxed).
  std::atomic<int> ringerCpu_{-1};
};

}  // namespace plat::core
