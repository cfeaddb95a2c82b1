// Anchor blocks and message queues: one of each per thread. The first anchor block of the
// process gives the display its feed (once) and starts the display; the last one to go stops
// it. (WinInitialize itself is the platform's start, startup/, which registers the built-in
// controls first.) The anchor registry, AnchorState(), is a guarded state
// whose lock also serialises the display's start and stop with the first and last anchor block.
#include <algorithm>
#include <map>

#include "core/core.h"
#include "core/hint_row.h"
#include "core/initialize.h"
#include "display/display.h"
#include "display/feed.h"

namespace plat::core {
namespace {

struct AnchorRegistry {
  std::map<HAB, std::shared_ptr<AnchorBlock>> blocks;
  HAB nextHab = 1;
  HMQ nextHmq = 1;
  std::once_flag feed;
};

Guarded<AnchorRegistry>& AnchorState() { return NeverDestroyed<Guarded<AnchorRegistry>>(); }

const Clock::time_point kStart = Clock::now();

}  // namespace

ULONG NowMs() {
  return static_cast<ULONG>(
      std::chrono::duration_cast<std::chrono::milliseconds>(DesktopNow() - kStart).count());
}

ThreadCtx::~ThreadCtx() {
  // A thread that ends without tearing down: its windows go, its waiting senders are released.
  if (queue) TearDownQueue();
  if (ab) TearDownAnchor();
}

std::shared_ptr<AnchorBlock> FindAnchor(HAB hab) {
  auto r = AnchorState().Lock();
  auto it = r->blocks.find(hab);
  return it == r->blocks.end() ? nullptr : it->second;
}

void TearDownQueue() {
  ThreadCtx& ctx = Ctx();
  std::shared_ptr<Queue> q = ctx.queue;
  if (!q) return;
  // The thread is ending: those already waiting hear so first, then its windows go (their
  // WM_DESTROY may still talk to other threads), then the queue closes for good.
  FailSends(q->TakeSent(NULLHANDLE), PMERR_THREAD_ENDED);
  DestroyWindowsOf(q.get());
  // What controls keep for this thread (a container's record leases) stays valid until here.
  RunQueueEndHooks(q->hmq);
  FailSends(q->Close(), PMERR_THREAD_ENDED);
  UnregisterQueue(q.get());
  ctx.queue.reset();
  if (ctx.begun) CountBusy(ctx, true);  // busy again, without a queue, until the thread ends
}

void TearDownAnchor() {
  ThreadCtx& ctx = Ctx();
  if (!ctx.ab) return;
  auto r = AnchorState().Lock();
  r->blocks.erase(ctx.ab->hab);
  ctx.ab.reset();
  ctx.sink = nullptr;
  if (r->blocks.empty()) display::Stop();
}

}  // namespace plat::core

using namespace plat::core;

HAB plat::core::Initialize(ULONG flOptions) {
  (void)flOptions;
  ThreadCtx& ctx = Ctx();
  if (ctx.ab) return ctx.ab->hab;
  if (plat::FailpointHit("WinInitialize")) return NULLHANDLE;
  auto r = AnchorState().Lock();
  if (r->blocks.empty()) {
    std::call_once(r->feed, [] {
      plat::display::SetFeed(
          {plat::VisibleLayers, plat::hints::ScreenCursor, plat::hints::Draw, plat::DeliverInput});
    });
    if (!plat::display::Start()) return NULLHANDLE;
    auto d = DesktopState().Lock();
    d->pointerSet = false;  // a new screen: the pointer starts in its centre
    d->focus = d->active = d->capture = d->pressed = NULLHANDLE;
  }
  auto ab = std::make_shared<AnchorBlock>();
  ab->hab = r->nextHab++;
  ab->thread = std::this_thread::get_id();
  r->blocks.emplace(ab->hab, ab);
  ctx.ab = ab;
  ctx.sink = nullptr;
  return ab->hab;
}

BOOL WinTerminate(HAB hab) {
  ThreadCtx& ctx = Ctx();
  if (!ctx.ab || ctx.ab->hab != hab) return Fail(PMERR_INVALID_HAB, FALSE);
  TearDownQueue();
  TearDownAnchor();
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
  (void)cmsg;  // queues grow as needed
  ThreadCtx& ctx = Ctx();
  if (!ctx.ab || ctx.ab->hab != hab) return Fail(PMERR_INVALID_HAB, NULLHANDLE);
  if (plat::FailpointHit("WinCreateMsgQueue")) return NULLHANDLE;
  if (ctx.queue) return Fail(PMERR_MSG_QUEUE_EXISTS, NULLHANDLE);
  const HMQ hmq = AnchorState().Lock()->nextHmq++;
  auto q = std::make_shared<Queue>(hmq, hab, std::this_thread::get_id());
  ctx.queue = q;
  RegisterQueue(q);
  CountBusy(ctx, false);  // the queue's own idleness counts from now on
  return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  ThreadCtx& ctx = Ctx();
  if (!ctx.queue || ctx.queue->hmq != hmq) return Fail(PMERR_NO_MSG_QUEUE, FALSE);
  TearDownQueue();
  return TRUE;
}

ERRORID WinGetLastError(HAB hab) {
  std::shared_ptr<AnchorBlock> ab = FindAnchor(hab);
  if (!ab) return PMERR_INVALID_HAB;
  return ab->error.exchange(0);
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
    ThreadCtx& ctx = Ctx();
    return ctx.ab ? ctx.ab->hab : NULLHANDLE;
  }
  std::shared_ptr<Queue> q = QueueOf(hwnd);
  return q ? q->hab : NULLHANDLE;
}
