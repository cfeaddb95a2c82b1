// Idleness, for the test desktop: every thread with a queue is waiting for messages with nothing
// to do, and no thread bracketed by ThreadBegin/ThreadEnd is running without a queue. The idle
// registry's mutex guards the list of queues and the busy count; a queue's own state is read
// under the queue's lock (never both at once: the list is copied first).
#include <algorithm>

#include "window/core.h"

namespace plat::core {
namespace {

struct IdleRegistry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Queue>> queues;
  int busyWithoutQueue = 0;
};

IdleRegistry& Idle() {
  static auto* registry = new IdleRegistry;  // never destroyed: threads may outlive statics
  return *registry;
}

}  // namespace

void RegisterQueue(const std::shared_ptr<Queue>& q) {
  IdleRegistry& r = Idle();
  std::lock_guard lock(r.mutex);
  r.queues.push_back(q);
}

void UnregisterQueue(Queue* q) {
  IdleRegistry& r = Idle();
  std::lock_guard lock(r.mutex);
  r.queues.erase(std::remove_if(r.queues.begin(), r.queues.end(),
                                [&](const std::shared_ptr<Queue>& e) { return e.get() == q; }),
                 r.queues.end());
}

void CountBusy(ThreadCtx& ctx, bool busy) {
  if (ctx.countedBusy == busy) return;
  IdleRegistry& r = Idle();
  std::lock_guard lock(r.mutex);
  r.busyWithoutQueue += busy ? 1 : -1;
  ctx.countedBusy = busy;
}

}  // namespace plat::core

namespace plat {

using namespace core;

bool AllIdle() {
  IdleRegistry& r = Idle();
  std::vector<std::shared_ptr<Queue>> queues;
  {
    std::lock_guard lock(r.mutex);
    if (r.busyWithoutQueue > 0) return false;
    queues = r.queues;
  }
  return std::all_of(queues.begin(), queues.end(),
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

}  // namespace plat
