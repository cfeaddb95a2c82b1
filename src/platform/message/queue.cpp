// A thread's message queue: the sends waiting to be served, the posted and the input messages,
// and the windows waiting to be painted. Every member takes the queue's own lock.
#include <algorithm>

#include "window/core.h"

namespace plat::core {

bool Queue::PushSent(SendPacket* p) {
  {
    std::lock_guard lock(sig.mutex);
    if (!alive) return false;
    p->next = nullptr;
    if (sentTail) {
      sentTail->next = p;
    } else {
      sentHead = p;
    }
    sentTail = p;
  }
  sig.cv.notify_one();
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

bool Queue::Append(std::deque<QMSG>& list, const QMSG& m) {
  {
    std::lock_guard lock(sig.mutex);
    if (!alive) return false;
    list.push_back(m);
  }
  sig.cv.notify_one();
  return true;
}

bool Queue::Post(const QMSG& m) { return Append(posted, m); }

bool Queue::PostInput(const QMSG& m) { return Append(input, m); }

void Queue::RepostQuit(const QMSG& quit) {
  // Only the owner takes it, and the owner is running: no one to wake.
  std::lock_guard lock(sig.mutex);
  posted.push_front(quit);
}

void Queue::Invalidate(HWND hwnd) {
  {
    std::lock_guard lock(sig.mutex);
    if (!alive) return;
    for (const InvalidEntry& e : invalid) {
      if (e.hwnd == hwnd) return;  // keeps the time it first became invalid
    }
    invalid.push_back(InvalidEntry{hwnd, Clock::now()});
  }
  sig.cv.notify_one();
}

void Queue::Validate(HWND hwnd) {
  std::lock_guard lock(sig.mutex);
  invalid.erase(std::remove_if(invalid.begin(), invalid.end(),
                               [&](const InvalidEntry& e) { return e.hwnd == hwnd; }),
                invalid.end());
}

bool Queue::IsInvalid(HWND hwnd) {
  std::lock_guard lock(sig.mutex);
  return std::any_of(invalid.begin(), invalid.end(),
                     [&](const InvalidEntry& e) { return e.hwnd == hwnd; });
}

SendPacket* Queue::TakeSent(HWND hwnd) {
  std::lock_guard lock(sig.mutex);
  SendPacket* taken = nullptr;
  SendPacket** link = &sentHead;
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
  sentTail = last;
  return taken;
}

void Queue::RemovePosted(HWND hwnd) {
  std::lock_guard lock(sig.mutex);
  auto gone = [&](const QMSG& m) { return m.hwnd == hwnd; };
  posted.erase(std::remove_if(posted.begin(), posted.end(), gone), posted.end());
  input.erase(std::remove_if(input.begin(), input.end(), gone), input.end());
  invalid.erase(std::remove_if(invalid.begin(), invalid.end(),
                               [&](const InvalidEntry& e) { return e.hwnd == hwnd; }),
                invalid.end());
}

void CompleteSend(SendPacket* p, MRESULT result, ERRORID error) {
  Waiter* w = p->waiter;
  // Notified under the lock: once `done` is seen the sender may leave and its packet go.
  std::lock_guard lock(w->mutex);
  p->result = result;
  p->error = error;
  p->done = true;
  w->cv.notify_all();
}

void FailSends(SendPacket* list, ERRORID error) {
  while (list) {
    SendPacket* next = list->next;  // read before completing: the packet may go at once
    CompleteSend(list, nullptr, error);
    list = next;
  }
}

}  // namespace plat::core
