// Idleness, for the test desktop: no input waits in the desktop's line or is out, every thread
// with a queue is waiting for messages with nothing to do, and no thread bracketed by
// ThreadBegin/ThreadEnd is running without a queue. The idle registry's mutex guards the list of
// queues and the busy count; a queue's own state is read under the queue's lock (never both at
// once: the list is copied first).
#include <algorithm>

#include "core/core.h"
#include "core/input_line.h"
#include "internal/guarded.h"
#include "kernel/thread_hooks.h"

namespace plat::core {
namespace {

struct IdleRegistry {
  std::vector<std::shared_ptr<Queue>> queues;
  int busyWithoutQueue = 0;
};

Guarded<IdleRegistry>& IdleState() { return NeverDestroyed<Guarded<IdleRegistry>>(); }

}  // namespace

void RegisterQueue(const std::shared_ptr<Queue>& q) { IdleState().Lock()->queues.push_back(q); }

void UnregisterQueue(Queue* q) {
  auto r = IdleState().Lock();
  r->queues.erase(std::remove_if(r->queues.begin(), r->queues.end(),
                                 [&](const std::shared_ptr<Queue>& e) { return e.get() == q; }),
                  r->queues.end());
}

std::shared_ptr<Queue> QueueOfThread(std::thread::id thread) {
  auto r = IdleState().Lock();
  for (const std::shared_ptr<Queue>& q : r->queues) {
    if (q->owner == thread) return q;
  }
  return nullptr;
}

void CountBusy(ThreadCtx& ctx, bool busy) {
  if (ctx.countedBusy == busy) return;
  IdleState().Lock()->busyWithoutQueue += busy ? 1 : -1;
  ctx.countedBusy = busy;
}

}  // namespace plat::core

namespace plat {

using namespace core;

bool AllIdle() {
  std::vector<std::shared_ptr<Queue>> queues;
  {
    auto r = IdleState().Lock();
    if (r->busyWithoutQueue > 0) return false;
    queues = r->queues;
  }
  // Input out or waiting in the line is work still to do, whoever will do it.
  return InputLineIdle() && std::all_of(queues.begin(), queues.end(),
                                        [](const std::shared_ptr<Queue>& q) { return q->Idle(); });
}

void ThreadBegin() {
  ThreadCtx& ctx = Ctx();
  ctx.begun = true;
  if (!ctx.queue) CountBusy(ctx, true);
}

void ThreadEnd() {
  ThreadCtx& ctx = Ctx();
  ctx.begun = false;
  CountBusy(ctx, false);
}

namespace {

// Every thread DosCreateThread starts counts as busy from before DosCreateThread returns until
// it waits for messages or ends; registered while the process starts, so that a thread the
// program makes before its first WinInitialize counts too.
[[maybe_unused]] const bool g_threadHooks = [] {
  kernel::OnEveryThread(ThreadBegin, ThreadEnd);
  return true;
}();

}  // namespace

}  // namespace plat
