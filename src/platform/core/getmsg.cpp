// Taking messages: sent messages are served (never returned), then posted messages in order,
// then input, then WM_PAINT for this thread's invalid windows. Looking for input after the input
// message taken last passes the desktop's input turn on (core/input_line.h). A window that has
// been invalid for longer than kPaintStarveLimit (30 ms, a frame and a half at the display's
// 20 ms pace) is painted first, so a stream of sends cannot starve the screen. A WM_PAINT taken
// with removal validates its window at once, so a procedure that does not paint is not asked
// again and again.
#include <algorithm>

#include "core/core.h"
#include "core/input_line.h"

namespace plat::core {
namespace {

// Under the queue lock: takes the first message of `list` that the filter lets through.
bool TakeFrom(std::deque<QMSG>& list, const MsgFilter& f, bool remove, QMSG* out) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const QMSG& m) { return f.Matches(m.hwnd, m.msg); });
  if (it == list.end()) return false;
  *out = *it;
  if (remove) list.erase(it);
  return true;
}

Queue* OwnQueue(HAB hab) {
  ThreadCtx& ctx = Ctx();
  if (!ctx.ab || ctx.ab->hab != hab) return nullptr;
  return ctx.queue.get();
}

}  // namespace

// Under the queue lock: an invalid window to paint now; `overdueOnly` asks only for one that
// has waited too long.
bool Queue::TakePaint(const MsgFilter& f, bool remove, bool overdueOnly, QMSG* out) {
  const auto now = Clock::now();
  for (auto it = invalid_.begin(); it != invalid_.end(); ++it) {
    if (it->since > now) continue;  // may wait for its time
    if (overdueOnly && now - it->since < kPaintStarveLimit) continue;
    if (!f.Matches(it->hwnd, WM_PAINT)) continue;
    *out = MakeQmsg(it->hwnd, WM_PAINT);
    if (remove) invalid_.erase(it);
    return true;
  }
  return false;
}

// A paint that waits for its time does not wake its thread by itself while other messages keep
// coming: the thread sleeps until one frame past that time at most, and takes the paint at its
// first wake after the time.
constexpr auto kLatePaintSlack = std::chrono::milliseconds(20);

Clock::duration Queue::PaintWait() {
  // Filtered-out windows that are due are looked at again when the first of them is overdue.
  Clock::duration wait = kPaintStarveLimit;
  const auto now = Clock::now();
  for (const InvalidEntry& e : invalid_) {
    if (e.since > now) wait = std::min<Clock::duration>(wait, e.since - now + kLatePaintSlack);
  }
  return wait;
}

// The heart of WinGetMsg, WinPeekMsg and the modal loops.
Got Queue::Next(const MsgFilter& f, bool remove, bool wait, QMSG* out,
                const std::function<bool()>* stop) {
  MutexLock lock(mutex_);
  for (;;) {
    if (LoopHoldArmed()) {  // a test's hold: nothing is taken meanwhile
      lock.Unlock();
      WaitWhileLoopHeld();
      lock.Lock();
    }
    // Read before looking: whatever is added after the look rings the bell after this.
    const Doorbell::Ticket seen = bell_.Read();
    if (TakePaint(f, remove, true, out)) return Got::Message;
    if (SendPacket* p = PopSent()) {
      lock.Unlock();
      Serve(p);
      if (stop && (*stop)()) return Got::Stopped;
      lock.Lock();
      continue;
    }
    if (TakeFrom(posted_, f, remove, out)) return Got::Message;
    if (inputTurn_ && input_.empty()) {
      // The input message taken last has been handled, and what its handler posted has been
      // taken: the next input event's turn. It may come to this very queue.
      inputTurn_ = false;
      lock.Unlock();
      PassInputOn();
      lock.Lock();
      continue;
    }
    if (TakeFrom(input_, f, remove, out)) return Got::Message;
    if (TakePaint(f, remove, false, out)) return Got::Message;
    if (!wait) return Got::Nothing;
    waiting_ = true;
    // Only windows this loop may not take yet wait when some are invalid: look again when the
    // first may be taken.
    const bool paintsWait = !invalid_.empty();
    const Clock::duration limit = paintsWait ? PaintWait() : Clock::duration::zero();
    wakeBy_ = paintsWait ? Clock::now() + limit : Clock::time_point::max();
    lock.Unlock();
    if (paintsWait) {
      bell_.WaitIdleFor(seen, limit);
    } else {
      bell_.WaitIdle(seen);
    }
    lock.Lock();
    waiting_ = false;
  }
}

}  // namespace plat::core

namespace plat {

bool RunModalLoop(HAB hab, const std::function<bool()>& done) {
  using namespace core;
  Queue* q = OwnQueue(hab);
  if (!q) return false;
  const MsgFilter all;
  QMSG m{};
  while (!done()) {
    const Got got = q->Next(all, true, true, &m, &done);
    if (got != Got::Message) continue;
    if (m.msg == WM_QUIT) {
      q->RepostQuit(m);
      return false;
    }
    WinDispatchMsg(hab, &m);
  }
  return true;
}

}  // namespace plat

using namespace plat::core;

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
  if (!pqmsg) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  Queue* q = OwnQueue(hab);
  if (!q) return Fail(Ctx().ab ? PMERR_NO_MSG_QUEUE : PMERR_INVALID_HAB, FALSE);
  const MsgFilter f{hwndFilter, msgFilterFirst, msgFilterLast};
  q->Next(f, true, true, pqmsg, nullptr);
  return pqmsg->msg == WM_QUIT ? FALSE : TRUE;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl) {
  if (!pqmsg) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  Queue* q = OwnQueue(hab);
  if (!q) return Fail(Ctx().ab ? PMERR_NO_MSG_QUEUE : PMERR_INVALID_HAB, FALSE);
  const MsgFilter f{hwndFilter, msgFilterFirst, msgFilterLast};
  return q->Next(f, (fl & PM_REMOVE) != 0, false, pqmsg, nullptr) == Got::Message ? TRUE : FALSE;
}

MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg) {
  (void)hab;
  if (!pqmsg || pqmsg->hwnd == NULLHANDLE) return nullptr;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, pqmsg->hwnd, Roots::Invalid);
    if (!w) return MRESULT{nullptr};
    if (w->queue->owner != std::this_thread::get_id()) {
      return Fail(PMERR_NOT_OWNER_THREAD, MRESULT{nullptr});
    }
  }
  return CallProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}
