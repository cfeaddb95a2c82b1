// A thread's message queue: the sends waiting to be served, the posted and the input messages,
// and the windows waiting to be painted. Every public member here takes the queue's own lock.
#include <algorithm>

#include "message/message_counts.h"
#include "window/core.h"

namespace plat::core {

// Links the packet itself into the list, so it must stay valid while queued; on false it was not
// linked and remains the caller's to deal with.
bool Queue::PushSent(SendPacket* p) {
  {
    const MutexLock lock(sig_.mutex);
    if (!alive_) return false;
    p->next = nullptr;
    if (sentTail_) {
      sentTail_->next = p;
    } else {
      sentHead_ = p;
    }
    sentTail_ = p;
  }
  // Notified after the lock is released, so the woken owner does not run straight into a held
  // mutex.
  sig_.cv.notify_one();
  return true;
}

QMSG MakeQmsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, POINTL ptl) {
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = NowMs();
  m.ptl = ptl;
  return m;
}

bool Queue::Append(std::deque<QMSG> Queue::*list, const QMSG& m) {
  {
    const MutexLock lock(sig_.mutex);
    if (!alive_) return false;
    (this->*list).push_back(m);
  }
  sig_.cv.notify_one();
  return true;
}

bool Queue::Post(const QMSG& m) {
  CountPost();
  return Append(&Queue::posted_, m);
}

// An equal message still waiting makes this a success without a second copy; time and position are
// not compared.
bool Queue::PostNotice(const QMSG& m, Clock::duration within) {
  bool wake = false;
  {
    const MutexLock lock(sig_.mutex);
    if (!alive_) return false;
    const bool waits = std::any_of(posted_.begin(), posted_.end(), [&](const QMSG& p) {
      return p.hwnd == m.hwnd && p.msg == m.msg && p.mp1 == m.mp1 && p.mp2 == m.mp2;
    });
    if (waits) return true;
    CountPost();
    posted_.push_back(m);
    // With `within` at 50 ms, an owner due to wake in 80 ms is notified now, one due in 30 ms is
    // left to wake by itself.
    wake = waiting_ && wakeBy_ - Clock::now() > within;
  }
  if (wake) sig_.cv.notify_one();
  return true;
}

bool Queue::PostInput(const QMSG& m) { return Append(&Queue::input_, m); }

void Queue::RepostQuit(const QMSG& quit) {
  // Only the owner takes it, and the owner is running: no one to wake.
  const MutexLock lock(sig_.mutex);
  posted_.push_front(quit);
}

void Queue::Invalidate(HWND hwnd) { InvalidateFrom(hwnd, Clock::now()); }

// Keeps one entry per window, whose time only ever moves earlier: with 100 stored, 140 changes
// nothing and wakes no one, while 60 replaces it and notifies.
void Queue::InvalidateFrom(HWND hwnd, Clock::time_point due) {
  {
    const MutexLock lock(sig_.mutex);
    if (!alive_) return;
    auto it = std::find_if(invalid_.begin(), invalid_.end(),
                           [&](const InvalidEntry& e) { return e.hwnd == hwnd; });
    if (it == invalid_.end()) {
      invalid_.push_back(InvalidEntry{hwnd, due});
    } else if (due < it->since) {
      it->since = due;  // sooner than it waited for
    } else {
      return;  // keeps the time it first became invalid
    }
  }
  sig_.cv.notify_one();
}

void Queue::Validate(HWND hwnd) {
  const MutexLock lock(sig_.mutex);
  EraseInvalid(hwnd);
}

bool Queue::IsInvalid(HWND hwnd) {
  const MutexLock lock(sig_.mutex);
  return std::any_of(invalid_.begin(), invalid_.end(),
                     [&](const InvalidEntry& e) { return e.hwnd == hwnd; });
}

// Unlinks the packets for hwnd, or all of them for NULLHANDLE, and returns them chained in
// reverse: A, B, C come back as C, B, A. Walking by the address of each link lets the head be
// removed like any other packet.
SendPacket* Queue::TakeSent(HWND hwnd) {
  const MutexLock lock(sig_.mutex);
  SendPacket* taken = nullptr;
  SendPacket** link = &sentHead_;
  SendPacket* last = nullptr;
  while (SendPacket* p = *link) {
    if (hwnd == NULLHANDLE || p->hwnd == hwnd) {
      *link = p->next;
      p->next = taken;
      taken = p;
    } else {
      last = p;
      link = &p->next;
    }
  }
  // The last packet kept, or null when none is left, so the next PushSent links on correctly.
  sentTail_ = last;
  return taken;
}

// Sends to the window stay queued; TakeSent is what removes those.
void Queue::RemovePosted(HWND hwnd) {
  const MutexLock lock(sig_.mutex);
  auto gone = [&](const QMSG& m) { return m.hwnd == hwnd; };
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(), gone), posted_.end());
  input_.erase(std::remove_if(input_.begin(), input_.end(), gone), input_.end());
  EraseInvalid(hwnd);
}

// Clearing alive_ under the lock that PushSent and Append check it under means no send slips in
// behind the returned chain. The caller must complete that chain, for instance with FailSends.
SendPacket* Queue::Close() {
  const MutexLock lock(sig_.mutex);
  alive_ = false;
  SendPacket* waiting = sentHead_;
  sentHead_ = sentTail_ = nullptr;
  posted_.clear();
  input_.clear();
  invalid_.clear();
  return waiting;
}

bool Queue::Idle() {
  const MutexLock lock(sig_.mutex);
  // A closed queue counts as idle, so it cannot hold AllIdle back.
  if (!alive_) return true;
  return waiting_ && !sentHead_ && posted_.empty() && input_.empty() && invalid_.empty();
}

int Queue::SentCount() {
  const MutexLock lock(sig_.mutex);
  int n = 0;
  for (const SendPacket* p = sentHead_; p != nullptr; p = p->next) ++n;
  return n;
}

// Takes no lock: the caller already holds sig_.mutex, as Validate and RemovePosted do.
void Queue::EraseInvalid(HWND hwnd) {
  invalid_.erase(std::remove_if(invalid_.begin(), invalid_.end(),
                                [&](const InvalidEntry& e) { return e.hwnd == hwnd; }),
                 invalid_.end());
}

// Also takes no lock itself, so the caller must hold sig_.mutex.
SendPacket* Queue::PopSent() {
  SendPacket* p = sentHead_;
  if (!p) return nullptr;
  sentHead_ = p->next;
  // Without this the next PushSent would link onto the packet just removed and leave sentHead_
  // null.
  if (!sentHead_) sentTail_ = nullptr;
  p->next = nullptr;
  return p;
}

void CompleteSend(SendPacket* p, MRESULT result, ERRORID error) {
  Waiter* w = p->waiter;
  // Notified under the lock: once `done` is seen the sender may leave and its packet go.
  const MutexLock lock(w->mutex);
  p->result = result;
  p->error = error;
  p->done = true;
  w->cv.notify_all();
}

// Each packet completes with a null result and the given error; an empty list is fine.
void FailSends(SendPacket* list, ERRORID error) {
  while (list) {
    SendPacket* next = list->next;  // read before completing: the packet may go at once
    CompleteSend(list, nullptr, error);
    list = next;
  }
}

}  // namespace plat::core
