// Sending and posting.
//
// A send to a window of the calling thread calls its procedure directly. A send to a window of
// another thread links a packet (on the sender's stack) into the target queue's list of sent
// messages, rings the target's bell and waits on the sender's own queue bell; while it waits it
// serves messages sent to its own queue, so two threads sending to each other never deadlock.
// The target serves the packet inside WinGetMsg, WinPeekMsg or its own sends, with its errors
// going to the sender's anchor block, and completes it without a lock (see SendPacket). A packet
// whose window is destroyed, or whose queue goes, is completed with an error instead, so a send
// never hangs. The few messages a class answers without its window's thread (AnyThreadProc: the
// container's record allocation) are answered on the sender's thread.
#include "core/core.h"
#include "core/entered_window.h"
#include "core/input_line.h"
#include "core/send_post_counters.h"
#include "kernel/failpoint.h"

namespace plat::core {

MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc = nullptr;
  {
    auto d = DesktopState().Lock();
    if (Window* w = FindReal(*d, hwnd)) proc = w->proc;
  }
  if (!proc) return nullptr;
  const ProcScope inProc(Ctx());
  return proc(hwnd, msg, mp1, mp2);
}

void Serve(SendPacket* p) {
  ThreadCtx& ctx = Ctx();
  PFNWP proc = nullptr;
  ControlData* control = nullptr;
  ULONG style = 0;
  {
    auto d = DesktopState().Lock();
    Window* w = FindReal(*d, p->hwnd);
    if (w && w->queue && w->queue->owner == std::this_thread::get_id()) {
      proc = w->proc;
      control = w->control.get();
      style = w->style;
    }
  }
  if (!proc) {
    CompleteSend(p, nullptr, PMERR_WINDOW_DESTROYED);
    return;
  }
  MRESULT r = nullptr;
  {
    const ServingScope serving(ctx, p->errorSink, p->senderQueue);
    const ProcScope inProc(ctx);
    tEntered = {p->hwnd, control, style};
    r = proc(p->hwnd, p->msg, p->mp1, p->mp2);
    tEntered.hwnd = NULLHANDLE;
  }
  CompleteSend(p, r, 0);
}

namespace {

// The sender's side of a completion: true once the reply is there. From Answered to Finished the
// completer is still ringing the sender's bell, a matter of instructions: wait it out here, since
// the packet (and the bell) must outlive the completer's last touch.
bool Answered(const SendPacket& p) {
  if (p.state.load(std::memory_order_acquire) == SendPacket::Pending) return false;
  // Pauses first: the completer is a few instructions from Finished, unless it lost its processor.
  constexpr int kPauses = 64;
  for (int i = 0; p.state.load(std::memory_order_acquire) != SendPacket::Finished; ++i) {
    if (i < kPauses) {
      CpuRelax();
    } else {
      std::this_thread::yield();
    }
  }
  return true;
}

}  // namespace

void Queue::AwaitReply(const SendPacket& p) {
  for (;;) {
    const Doorbell::Ticket seen = bell_.Read();
    if (Answered(p)) return;
    SendPacket* incoming = nullptr;
    {
      const MutexLock lock(mutex_);
      incoming = PopSent();
    }
    if (incoming) {
      Serve(incoming);
      continue;
    }
    bell_.WaitReply(seen);
  }
}

namespace {

// Waits for the packet's reply; a thread with a queue serves the sends that reach it meanwhile.
void AwaitReply(ThreadCtx& ctx, const SendPacket& p) {
  if (ctx.queue) {
    ctx.queue->AwaitReply(p);
    return;
  }
  for (;;) {
    const Doorbell::Ticket seen = ctx.bell.Read();
    if (Answered(p)) return;
    ctx.bell.WaitReply(seen);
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
  p.bell = ctx.queue ? &ctx.queue->Bell() : &ctx.bell;
  p.errorSink = ctx.sink ? ctx.sink : ctx.OwnSink();
  p.senderQueue = ctx.queue ? ctx.queue->hmq : NULLHANDLE;
  CountCrossThreadSend();
  if (!target->PushSent(&p)) return Fail(PMERR_THREAD_ENDED, MRESULT{nullptr});
  AwaitReply(ctx, p);
  if (p.error != 0) return Fail(p.error, MRESULT{nullptr});
  return p.result;
}

}  // namespace

MRESULT SendInternal(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> target;
  PFNWP proc = nullptr;
  AnyThreadProc anyThread = nullptr;
  {
    auto d = DesktopState().Lock();
    Window* w = FindOrFail(*d, hwnd, Roots::Invalid);
    if (!w) return MRESULT{nullptr};
    target = w->queue;
    proc = w->proc;
    anyThread = w->anyThread;
  }
  if (anyThread && target->owner != std::this_thread::get_id()) {
    // What the class answers without its window's thread costs no trip there and back.
    bool handled = false;
    const MRESULT r = anyThread(hwnd, msg, mp1, mp2, &handled);
    if (handled) {
      CountSendAnsweredInPlace();
      return r;
    }
  }
  if (target->owner == std::this_thread::get_id()) {
    // A direct call made while serving another thread's send is this thread's own request; its
    // errors still reach the sender, who asks for them.
    ThreadCtx& ctx = Ctx();
    const ServingScope own(ctx, ctx.sink, NULLHANDLE);
    if (!proc) return nullptr;
    const ProcScope inProc(ctx);
    return proc(hwnd, msg, mp1, mp2);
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
  target->Post(MakeQmsg(hwnd, msg, mp1, mp2));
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
  if (!target->Post(MakeQmsg(hwnd, msg, mp1, mp2))) return Fail(PMERR_THREAD_ENDED, FALSE);
  return TRUE;
}

namespace plat {

HMQ CurrentSenderQueue() { return Ctx().servingFor; }

int WaitingSends(HWND hwnd) {
  const std::shared_ptr<Queue> q = QueueOf(hwnd);
  return q ? q->SentCount() : 0;
}

int WaitingInput(HWND hwnd) {
  const std::shared_ptr<Queue> q = QueueOf(hwnd);
  return q ? q->InputCount() + InputLineCount() : 0;
}

}  // namespace plat
