// Sending and posting.
//
// A send to a window of the calling thread calls its procedure directly. A send to a window of
// another thread links a packet (on the sender's stack) into the target queue's list of sent
// messages, wakes the target and waits on the sender's own queue condition; while it waits it
// serves messages sent to its own queue, so two threads sending to each other never deadlock.
// The target serves the packet inside WinGetMsg, WinPeekMsg or its own sends, with its errors
// going to the sender's anchor block, and completes it under the sender's lock. A packet whose
// window is destroyed, or whose queue goes, is completed with an error instead, so a send never
// hangs.
#include "kernel/failpoint.h"
#include "window/core.h"

namespace plat::core {

std::shared_ptr<Queue> QueueOf(HWND hwnd) {
  DesktopLock lock;
  Window* w = FindReal(hwnd);
  return w ? w->queue : nullptr;
}

MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc = nullptr;
  {
    DesktopLock lock;
    if (Window* w = FindReal(hwnd)) proc = w->proc;
  }
  return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
}

void Serve(SendPacket* p) {
  PFNWP proc = nullptr;
  {
    DesktopLock lock;
    Window* w = FindReal(p->hwnd);
    if (w && w->queue && w->queue->owner == std::this_thread::get_id()) proc = w->proc;
  }
  if (!proc) {
    CompleteSend(p, nullptr, PMERR_WINDOW_DESTROYED);
    return;
  }
  ThreadCtx& ctx = Ctx();
  std::atomic<ERRORID>* saved = ctx.sink;
  const HMQ savedSender = ctx.servingFor;
  ctx.sink = p->errorSink;
  ctx.servingFor = p->senderQueue;
  const MRESULT r = proc(p->hwnd, p->msg, p->mp1, p->mp2);
  ctx.sink = saved;
  ctx.servingFor = savedSender;
  CompleteSend(p, r, 0);
}

namespace {

// Waits for the packet's reply, serving the sends that reach this thread meanwhile.
void AwaitReply(ThreadCtx& ctx, SendPacket& p) {
  Queue* own = ctx.queue.get();
  if (!own) {
    std::unique_lock lock(ctx.waiter.mutex);
    ctx.waiter.cv.wait(lock, [&] { return p.done; });
    return;
  }
  std::unique_lock lock(own->sig.mutex);
  for (;;) {
    if (p.done) return;
    if (SendPacket* incoming = own->sentHead) {
      own->sentHead = incoming->next;
      if (!own->sentHead) own->sentTail = nullptr;
      lock.unlock();
      Serve(incoming);
      lock.lock();
      continue;
    }
    own->sig.cv.wait(lock);
  }
}

MRESULT SendAcross(const std::shared_ptr<Queue>& target, HWND hwnd, ULONG msg, MPARAM mp1,
                   MPARAM mp2) {
  ThreadCtx& ctx = Ctx();
  SendPacket p;
  p.hwnd = hwnd;
  p.msg = msg;
  p.mp1 = mp1;
  p.mp2 = mp2;
  p.waiter = ctx.queue ? &ctx.queue->sig : &ctx.waiter;
  p.errorSink = ctx.sink ? ctx.sink : ctx.OwnSink();
  p.senderQueue = ctx.queue ? ctx.queue->hmq : NULLHANDLE;
  if (!target->PushSent(&p)) return Fail(PMERR_THREAD_ENDED, MRESULT{nullptr});
  AwaitReply(ctx, p);
  if (p.error != 0) return Fail(p.error, MRESULT{nullptr});
  return p.result;
}

}  // namespace

MRESULT SendInternal(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> target;
  PFNWP proc = nullptr;
  {
    DesktopLock lock;
    Window* w = FindOrFail(hwnd, Roots::Invalid);
    if (!w) return MRESULT{nullptr};
    target = w->queue;
    proc = w->proc;
  }
  if (target->owner == std::this_thread::get_id()) {
    // A direct call made while serving another thread's send is this thread's own request.
    ThreadCtx& ctx = Ctx();
    const HMQ savedSender = ctx.servingFor;
    ctx.servingFor = NULLHANDLE;
    const MRESULT r = proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
    ctx.servingFor = savedSender;
    return r;
  }
  return SendAcross(target, hwnd, msg, mp1, mp2);
}

void Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> target = QueueOf(hwnd);
  if (!target) return;
  if (target->owner == std::this_thread::get_id()) {
    CallProc(hwnd, msg, mp1, mp2);
    return;
  }
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = NowMs();
  target->Post(m, false);
}

}  // namespace plat::core

using namespace plat::core;

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (plat::FailpointHit("WinSendMsg")) return nullptr;
  return SendInternal(hwnd, msg, mp1, mp2);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const HWND item = WinWindowFromID(hwndDlg, idItem);
  if (item == NULLHANDLE) return Fail(PMERR_INVALID_HWND, MRESULT{nullptr});
  return WinSendMsg(item, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (plat::FailpointHit("WinPostMsg")) return FALSE;
  std::shared_ptr<Queue> target;
  if (hwnd == NULLHANDLE) {
    target = Ctx().queue;
    if (!target) return Fail(PMERR_NO_MSG_QUEUE, FALSE);
  } else {
    target = QueueOf(hwnd);
    if (!target) return Fail(PMERR_INVALID_HWND, FALSE);
  }
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = NowMs();
  if (!target->Post(m, false)) return Fail(PMERR_THREAD_ENDED, FALSE);
  return TRUE;
}

namespace plat {

HMQ CurrentSenderQueue() { return Ctx().servingFor; }

int WaitingSends(HWND hwnd) {
  const std::shared_ptr<Queue> q = QueueOf(hwnd);
  if (!q) return 0;
  std::lock_guard lock(q->sig.mutex);
  int n = 0;
  for (const SendPacket* p = q->sentHead; p != nullptr; p = p->next) ++n;
  return n;
}

}  // namespace plat
