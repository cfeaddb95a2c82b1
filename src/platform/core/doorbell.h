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
// The wait spins for a while and then sleeps on a futex: a thread that has waited longer than its
// spin costs no processor time. A reply on its way gets a long spin (it covers the wake-up of a
// peer that slept, which also ends a run of handoffs in which each side finds the other asleep),
// as long as replies come within it: once a reply wait slept and its reply came later than the
// long spin (a peer that takes longer to wake and answer, as a scan's user-interface thread asleep
// between two directories does), the next reply waits spin briefly, until a reply comes within
// the long spin again (the ringer stamps the time it woke the owner, so the reply's own latency
// decides, not the owner's wake-up after it). A spin that is outlasted costs its whole length; a
// spin that sees the reply saves only a sleep and a wake-up, and a context switch: a scan's
// insert, whose reply comes after the woken user-interface thread is back, still spins, which
// costs more processor time than the sleep on a machine slow to wake a thread but keeps the scan
// at one switch per directory and thread.
// A message loop with nothing to do sleeps at once, without spinning, once two idle waits in a
// row found nothing within their spins (the next directory of a scan comes milliseconds later:
// any spin costs more than the sleep it was to save), until a ring comes soon after a wait began
// again, as the rings of a burst of sends do (the stamp the ringer leaves tells how soon). How it
// spins adapts to where the threads run: the bell keeps the
// processor of its last ringer, and an owner on that same processor yields it (the ringer, or the
// peer it speaks for, may need it to answer), while one on another processor spins with the
// processor's pause, which sees a ring soonest. A ring wakes the owner with a system call only
// when it sleeps: ringing a running or spinning owner is one atomic add.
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
  // For a reply wait whose long spins go unanswered: long enough for a peer that is running to
  // answer, far shorter than a sleep and a wake-up.
  static constexpr std::chrono::nanoseconds kBriefSpin{5'000};
  // For a message loop whose idle spins go unanswered: none, straight to sleep.
  static constexpr std::chrono::nanoseconds kNoSpin{0};
  // How soon after an idle wait began a ring must come to say that rings come in a burst again,
  // worth the idle spin: as soon as a running peer sends the next of a burst.
  static constexpr std::chrono::nanoseconds kIdleRingSoon{5'000};
  Doorbell() = default;
  Doorbell(const Doorbell&) = delete;
  Doorbell& operator=(const Doorbell&) = delete;

  // Any thread: announces a change made before the call. True when the owner slept (or was about
  // to), so that the ring had to wake it.
  bool Ring();
  // The owner: the ticket to wait with, read before looking at what to wait for.
  Ticket Read() const { return rung_.load(std::memory_order_acquire); }
  // The owner: returns once the bell rang after `seen` was read (possibly also spuriously),
  // spinning for `spin` before it sleeps.
  void Wait(Ticket seen, std::chrono::nanoseconds spin);
  // As Wait, but returns after `limit` at the latest; false when the time ran out unrung.
  bool WaitFor(Ticket seen, std::chrono::nanoseconds spin, std::chrono::nanoseconds limit);
  // The owner waiting for a reply: Wait with the reply spin the bell chooses (ReplySpin).
  void WaitReply(Ticket seen);
  // The owner: kReplySpin, or kBriefSpin after a reply wait that slept and whose ring came later
  // than kReplySpin after the wait began, until a ring comes within kReplySpin again.
  std::chrono::nanoseconds ReplySpin() const { return replyBrief_ ? kBriefSpin : kReplySpin; }
  // The reply spin that follows a reply wait whose ring came `latency` after the wait began: the
  // long one only when it would have seen that ring.
  static bool ReplySpinPays(std::chrono::nanoseconds latency) { return latency <= kReplySpin; }
  // The owner's message loop with nothing to do: Wait and WaitFor with the idle spin the bell
  // chooses (IdleSpin).
  void WaitIdle(Ticket seen);
  bool WaitIdleFor(Ticket seen, std::chrono::nanoseconds limit);
  // The owner: kIdleSpin, or kNoSpin after two idle waits in a row that their spins did not see
  // rung, until one is rung within its spin or within kIdleRingSoon of its start again.
  std::chrono::nanoseconds IdleSpin() const;
  // Whether an idle wait whose ring came `latency` after the wait began was one of a burst.
  static bool IdleRingSoon(std::chrono::nanoseconds latency) { return latency <= kIdleRingSoon; }
  // Any thread: whether the owner sleeps or is about to.
  bool OwnerSleeps() const { return sleeping_.load(std::memory_order_seq_cst) != 0; }

 private:
  using Clock = std::chrono::steady_clock;
  // Pauses or yields until `spinEnd`; true when the bell rang meanwhile.
  bool Spin(Ticket seen, Clock::time_point spinEnd);
  // Sleeps until rung or until `deadline` (none when `timed` is false); false when it ran out.
  bool Sleep(Ticket seen, bool timed, Clock::time_point deadline);
  // Spins for `spin` (only looks once when it is zero), then sleeps; *rangInSpin (when given)
  // tells whether the spin, or that look, saw the ring.
  bool WaitUntil(Ticket seen, std::chrono::nanoseconds spin, bool timed, Clock::time_point deadline,
                 bool* rangInSpin = nullptr);
  bool WaitIdleUntil(Ticket seen, bool timed, Clock::time_point deadline);

  // Atomic, any thread: counts the rings; the futex word the owner sleeps on.
  std::atomic<uint32_t> rung_{0};
  // Atomic, written by the owner only: 1 while the owner sleeps or is about to. Paired with rung_
  // in sequentially consistent order, so that a ringer either sees it set or the owner sees the
  // ring before it sleeps. (A ringer must not clear it: a ringer delayed past the owner's wake
  // would clear the flag of the owner's next sleep, and the ring after that would be lost.)
  std::atomic<uint32_t> sleeping_{0};
  // Atomic, any thread: the processor the last ringer ran on (a hint, read relaxed).
  std::atomic<int> ringerCpu_{-1};
  // Atomic, written by a ringer that found the owner asleep (relaxed; a hint read by the owner
  // after it woke, by its reply waits and its idle waits alike): when it rang, in nanoseconds of
  // the steady clock.
  std::atomic<int64_t> wokenAt_{0};
  // The owner's alone: whether reply waits spin briefly (ReplySpin).
  bool replyBrief_ = false;
  // The owner's alone: how many idle waits in a row slept, rung neither within their spins nor
  // soon after they began (counted up to 2).
  int idleMisses_ = 0;
};

}  // namespace plat::core
