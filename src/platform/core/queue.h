// A thread's message queue (Queue), the filter a message loop applies and a queued message.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "core/doorbell.h"
#include "core/input.h"
#include "core/send_packet.h"
#include "internal/thread_safety.h"
#include "pmapi.h"

namespace plat::core {

using Clock = std::chrono::steady_clock;

// What a thread writes often is kept this far from what another thread writes often.
constexpr size_t kCacheLine = 64;

// A window invalid for longer than this is painted even while sends keep coming.
constexpr auto kPaintStarveLimit = std::chrono::milliseconds(30);

struct InvalidEntry {
  HWND hwnd;
  Clock::time_point since;  // painted from then on: now, or later for a paint that may wait
};

// What a message loop lets through: one window (every window when 0) and a range of messages
// (every message when both ends are 0). Sent messages are never filtered.
struct MsgFilter {
  HWND hwnd = NULLHANDLE;
  ULONG first = 0;
  ULONG last = 0;
  bool Matches(HWND h, ULONG msg) const {
    if (hwnd != NULLHANDLE && h != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
  }
};

// What Queue::Next found: a message, nothing (when not waiting), or a stop asked for.
enum class Got { Message, Nothing, Stopped };

// A thread's message queue: the sends waiting to be served, the posted and the input messages,
// and the windows waiting to be painted. Only the queue touches its lists.
//
// Who may do what:
// - hmq, hab and owner are fixed at creation; any thread reads them without a lock.
// - The queue lock (mutex_) guards every other field but the bell. It is never held together
//   with the desktop lock or another queue's lock, never while a window procedure runs (Next and
//   AwaitReply let go of it to serve a send) and never while the owner waits.
// - A send arrives without the lock: the sender pushes its packet onto incoming_ (an atomic stack,
//   newest first), so that a sender never meets the lock held by the owner. Under the lock the
//   stack is moved, oldest first, to the end of the list of sent messages before that list is
//   read; Close swaps in a mark that makes every later push fail.
// - The bell (bell_) is its own guard (atomics): whoever adds a send, a post, an input message or
//   an invalid window rings it after letting go of the lock; the owner waits on it, for those and
//   for the replies to its own sends alike.
// - Any thread pushes sends, posts, invalidates and validates. Only the owner takes messages
//   (Next, AwaitReply, RepostQuit) and closes the queue (Close).
//
// Invariants, under the lock:
// - sentHead_ and sentTail_ are both null or both set, sentTail_->next is null, and a packet is
//   in at most one queue's list. A packet taken out is completed by whoever took it.
// - Once closed (alive_ false) the queue refuses sends and posts and holds nothing.
// - waiting_ is true only while the owner sleeps in Next with nothing it may take; wakeBy_ is
//   then the latest time it wakes by itself (Clock::time_point::max() when it waits for a
//   signal only).
// - input_ holds one message at most, and only while inputTurn_ is set: the input turn stays
//   with the queue until Next finds input_ empty when it looks for input, or the queue closes.
// - invalid_ names each window once, in the order the windows became invalid; an entry whose
//   time lies ahead is not painted before it.
//
// Next is defined in getmsg.cpp and AwaitReply in send.cpp, beside the rules they follow; every
// other member in queue.cpp.
class Queue {
 public:
  Queue(HMQ hmqIn, HAB habIn, std::thread::id ownerIn) : hmq(hmqIn), hab(habIn), owner(ownerIn) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  const HMQ hmq;
  const HAB hab;
  const std::thread::id owner;

  // Where a send made on the owner's thread waits for its reply: the queue's own bell, so that
  // the sender wakes for a reply and for a send to serve alike.
  Doorbell& Bell() { return bell_; }

  // Each of these takes the queue lock itself.
  bool PushSent(SendPacket* p);  // false when the queue is gone
  bool Post(const QMSG& m);      // a posted message; false when the queue is gone
  // A posted notice that says only that something changed (its parameters carry nothing): one
  // waiting is enough, so a second is dropped; and it wakes the owner only when the owner would
  // otherwise sleep longer than `within` (it is taken at the owner's next wake).
  bool PostNotice(const QMSG& m, Clock::duration within);
  // The input message whose turn it is (core/input_line.h); false when the queue is gone.
  // The queue holds the desktop's input turn from now on, until its owner has taken the message
  // and looks for input again (Next), or the queue closes.
  bool PostInput(const QMSG& m);
  // Gives the input turn up when the queue holds it and its message has been taken (or dropped
  // with its window); true when it did, and the caller passes the turn on (PassInputOn).
  bool EndInputTurn();
  // Puts back a WM_QUIT that a modal loop took, ahead of everything else, for the loop around it.
  void RepostQuit(const QMSG& quit);
  void Invalidate(HWND hwnd);
  // Invalidates the window for a paint no earlier than `due`; an earlier invalidation stands.
  void InvalidateFrom(HWND hwnd, Clock::time_point due);
  void Validate(HWND hwnd);
  bool IsInvalid(HWND hwnd);
  // Takes out every waiting send to hwnd (all of them when hwnd is 0).
  SendPacket* TakeSent(HWND hwnd);
  void RemovePosted(HWND hwnd);  // its posted and input messages, and its paint
  // Closes the queue for good: from now on it refuses sends and posts; what it held is dropped
  // and the sends still waiting are handed back, to be failed.
  // A turn it held is passed on.
  SendPacket* Close();
  // Closed, or the owner waits with nothing sent, posted, queued as input or invalid.
  bool Idle();
  int SentCount();   // the sends waiting to be served
  int InputCount();  // the input messages waiting (one at most: the one whose turn it is)

  // On the owner's thread. The next message the filter lets through, serving sends meanwhile
  // (WinGetMsg's order); `stop`, when given, is asked after each send served.
  Got Next(const MsgFilter& f, bool remove, bool wait, QMSG* out,
           const std::function<bool()>* stop);
  // On the owner's thread: waits for the reply to `p`, serving the sends that arrive meanwhile.
  void AwaitReply(const SendPacket& p);

 private:
  // Takes the lock, then adds to the list named and rings (posted_; input_ has its own rules).
  bool Append(std::deque<QMSG> Queue::*list, const QMSG& m);
  // Under the queue lock.
  SendPacket* PopSent() PLAT_REQUIRES(mutex_);  // the first waiting send, or nullptr
  // Moves the sends pushed since the last time to the end of the list.
  void TakeIncoming() PLAT_REQUIRES(mutex_);
  // Appends a stack of pushed sends (newest first) to the list, oldest first.
  void AppendPushed(SendPacket* newestFirst) PLAT_REQUIRES(mutex_);
  void EraseInvalid(HWND hwnd) PLAT_REQUIRES(mutex_);
  bool TakePaint(const MsgFilter& f, bool remove, bool overdueOnly, QMSG* out)
      PLAT_REQUIRES(mutex_);
  // How long the owner may sleep while windows wait to be painted that it may not take yet.
  Clock::duration PaintWait() PLAT_REQUIRES(mutex_);

  // The lock and what it guards on cache lines of their own: away from the reference count
  // beside the queue (which every sender changes) and from what senders push and ring.
  alignas(kCacheLine) Mutex mutex_;  // the queue lock
  bool alive_ PLAT_GUARDED_BY(mutex_) = true;
  bool waiting_ PLAT_GUARDED_BY(mutex_) = false;
  Clock::time_point wakeBy_ PLAT_GUARDED_BY(mutex_);  // while waiting_: when it wakes unrung
  SendPacket* sentHead_ PLAT_GUARDED_BY(mutex_) = nullptr;
  SendPacket* sentTail_ PLAT_GUARDED_BY(mutex_) = nullptr;
  std::deque<QMSG> posted_ PLAT_GUARDED_BY(mutex_);
  std::deque<QMSG> input_ PLAT_GUARDED_BY(mutex_);
  bool inputTurn_ PLAT_GUARDED_BY(mutex_) = false;  // the desktop's input turn is this queue's
  std::vector<InvalidEntry> invalid_ PLAT_GUARDED_BY(mutex_);
  // Atomic: pushed by senders, taken under the lock (see above). Beside the bell, which each push
  // rings next: one cache line for both.
  alignas(kCacheLine) std::atomic<SendPacket*> incoming_{nullptr};
  Doorbell bell_;  // atomics: rung by any thread, waited on by the owner
};

// A message as a queue holds it, stamped with the time it was made.
QMSG MakeQmsg(HWND hwnd, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr,
              POINTL ptl = POINTL{0, 0});

}  // namespace plat::core
