// A thread's message queue: the sends waiting to be served, the posted messages, the input
// message whose turn it is, and the windows waiting to be painted. Every public member here takes
// the queue's own lock.
#include <algorithm>

#include "core/core.h"
#include "core/input_line.h"
#include "core/send_post_counters.h"

namespace plat::core {

namespace {

// What a closed queue's incoming_ holds: no packet, and not null.
SendPacket* ClosedMark() {
  static SendPacket mark;
  return &mark;
}

}  // namespace

bool Queue::PushSent(SendPacket* p) {
  SendPacket* head = incoming_.load(std::memory_order_relaxed);
  do {
    if (head == ClosedMark()) return false;
    p->next = head;
  } while (!incoming_.compare_exchange_weak(head, p, std::memory_order_release,
                                            std::memory_order_relaxed));
  bell_.Ring();
  return true;
}

void Queue::AppendPushed(SendPacket* newestFirst) {
  SendPacket* oldestFirst = nullptr;
  SendPacket* last = newestFirst;
  while (newestFirst) {
    SendPacket* next = newestFirst->next;
    newestFirst->next = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  if (!oldestFirst) return;
  if (sentTail_) {
    sentTail_->next = oldestFirst;
  } else {
    sentHead_ = oldestFirst;
  }
  sentTail_ = last;
}

void Queue::TakeIncoming() {
  if (!alive_) return;  // the mark stays
  if (incoming_.load(std::memory_order_relaxed) == nullptr) return;
  AppendPushed(incoming_.exchange(nullptr, std::memory_order_acquire));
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
    const MutexLock lock(mutex_);
    if (!alive_) return false;
    (this->*list).push_back(m);
  }
  bell_.Ring();
  return true;
}

bool Queue::Post(const QMSG& m) {
  CountPost();
  return Append(&Queue::posted_, m);
}

bool Queue::PostNotice(const QMSG& m, Clock::duration within) {
  bool wake = false;
  {
    const MutexLock lock(mutex_);
    if (!alive_) return false;
    const bool waits = std::any_of(posted_.begin(), posted_.end(), [&](const QMSG& p) {
      return p.hwnd == m.hwnd && p.msg == m.msg && p.mp1 == m.mp1 && p.mp2 == m.mp2;
    });
    if (waits) return true;
    CountPost();
    posted_.push_back(m);
    wake = waiting_ && wakeBy_ - Clock::now() > within;
  }
  if (wake) bell_.Ring();
  return true;
}

bool Queue::PostInput(const QMSG& m) {
  {
    const MutexLock lock(mutex_);
    if (!alive_) return false;
    input_.push_back(m);
    inputTurn_ = true;
  }
  bell_.Ring();
  return true;
}

bool Queue::EndInputTurn() {
  const MutexLock lock(mutex_);
  if (!inputTurn_ || !input_.empty()) return false;
  inputTurn_ = false;
  return true;
}

void Queue::RepostQuit(const QMSG& quit) {
  // Only the owner takes it, and the owner is running: no one to ring for.
  const MutexLock lock(mutex_);
  posted_.push_front(quit);
}

void Queue::Invalidate(HWND hwnd) { InvalidateFrom(hwnd, Clock::now()); }

void Queue::InvalidateFrom(HWND hwnd, Clock::time_point due) {
  {
    const MutexLock lock(mutex_);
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
  bell_.Ring();
}

void Queue::Validate(HWND hwnd) {
  const MutexLock lock(mutex_);
  EraseInvalid(hwnd);
}

bool Queue::IsInvalid(HWND hwnd) {
  const MutexLock lock(mutex_);
  return std::any_of(invalid_.begin(), invalid_.end(),
                     [&](const InvalidEntry& e) { return e.hwnd == hwnd; });
}

SendPacket* Queue::TakeSent(HWND hwnd) {
  const MutexLock lock(mutex_);
  TakeIncoming();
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
  sentTail_ = last;
  return taken;
}

void Queue::RemovePosted(HWND hwnd) {
  const MutexLock lock(mutex_);
  auto gone = [&](const QMSG& m) { return m.hwnd == hwnd; };
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(), gone), posted_.end());
  input_.erase(std::remove_if(input_.begin(), input_.end(), gone), input_.end());
  EraseInvalid(hwnd);
}

SendPacket* Queue::Close() {
  SendPacket* waiting = nullptr;
  bool hadTurn = false;
  {
    const MutexLock lock(mutex_);
    AppendPushed(incoming_.exchange(ClosedMark(), std::memory_order_acquire));
    alive_ = false;
    waiting = sentHead_;
    sentHead_ = sentTail_ = nullptr;
    posted_.clear();
    input_.clear();
    invalid_.clear();
    hadTurn = inputTurn_;
    inputTurn_ = false;
  }
  if (hadTurn) PassInputOn();  // what this thread was given or was handling is over
  return waiting;
}

bool Queue::Idle() {
  const MutexLock lock(mutex_);
  if (!alive_) return true;
  return waiting_ && !sentHead_ && incoming_.load(std::memory_order_relaxed) == nullptr &&
         posted_.empty() && input_.empty() && invalid_.empty();
}

int Queue::SentCount() {
  const MutexLock lock(mutex_);
  // Counted where they are, pushed ones included, so that counting changes nothing: the pushed
  // packets stay linked as their senders linked them until the owner takes them under this lock.
  int n = 0;
  for (const SendPacket* p = sentHead_; p != nullptr; p = p->next) ++n;
  SendPacket* pushed = incoming_.load(std::memory_order_acquire);
  if (pushed == ClosedMark()) return n;
  for (const SendPacket* p = pushed; p != nullptr; p = p->next) ++n;
  return n;
}

int Queue::InputCount() {
  const MutexLock lock(mutex_);
  return static_cast<int>(input_.size());
}

void Queue::EraseInvalid(HWND hwnd) {
  invalid_.erase(std::remove_if(invalid_.begin(), invalid_.end(),
                                [&](const InvalidEntry& e) { return e.hwnd == hwnd; }),
                 invalid_.end());
}

SendPacket* Queue::PopSent() {
  if (!sentHead_) TakeIncoming();
  SendPacket* p = sentHead_;
  if (!p) return nullptr;
  sentHead_ = p->next;
  if (!sentHead_) sentTail_ = nullptr;
  p->next = nullptr;
  return p;
}

void CompleteSend(SendPacket* p, MRESULT result, ERRORID error) {
  Doorbell* bell = p->bell;  // read first: from Answered on, the sender may look and leave
  p->result = result;
  p->error = error;
  p->state.store(SendPacket::Answered, std::memory_order_release);
  bell->Ring();
  // The last touch of the sender's memory: from here its packet and its bell may go.
  p->state.store(SendPacket::Finished, std::memory_order_release);
}

void FailSends(SendPacket* list, ERRORID error) {
  while (list) {
    SendPacket* next = list->next;  // read before completing: the packet may go at once
    CompleteSend(list, nullptr, error);
    list = next;
  }
}

}  // namespace plat::core
