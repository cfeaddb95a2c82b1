// For tests: holding one thread's message loop, so that the input a test gives meanwhile is all
// given before that thread takes any of it, as a program that lags (or was stopped) finds what
// was typed ahead. The held thread waits before each look for a message (Queue::Next) until the
// hold ends; no other thread ever waits here. Unarmed, the check is one atomic load.
#include <atomic>
#include <condition_variable>
#include <thread>

#include "core/core.h"
#include "internal/guarded.h"

namespace plat::core {
namespace {

struct LoopHold {
  bool held = false;
  std::thread::id thread;           // whose loop, while held
  bool parked = false;              // that thread waits in WaitWhileLoopHeld
  std::condition_variable changed;  // held or parked changed; waited on with this state's lock
};

Guarded<LoopHold>& LoopHoldState() { return NeverDestroyed<Guarded<LoopHold>>(); }
// Atomic, any thread: set while a hold is on, so that the loops of a run without one skip the
// lock.
std::atomic<bool> gLoopHoldArmed{false};

}  // namespace

bool LoopHoldArmed() { return gLoopHoldArmed.load(); }

void WaitWhileLoopHeld() {
  auto h = LoopHoldState().Lock();
  const std::thread::id me = std::this_thread::get_id();
  if (!h->held || h->thread != me) return;
  h->parked = true;
  h->changed.notify_all();
  h.Wait(h->changed, [&] { return !h->held; });
  h->parked = false;
}

}  // namespace plat::core

namespace plat {

bool HoldMessageLoop(std::thread::id thread, std::chrono::milliseconds limit) {
  {
    auto h = core::LoopHoldState().Lock();
    h->held = true;
    h->thread = thread;
  }
  core::gLoopHoldArmed.store(true);
  // A thread asleep in its loop looks again, and stops there.
  if (const std::shared_ptr<core::Queue> q = core::QueueOfThread(thread)) q->Bell().Ring();
  auto h = core::LoopHoldState().Lock();
  return h.WaitFor(h->changed, limit, [&] { return h->parked; });
}

void ReleaseMessageLoop() {
  auto h = core::LoopHoldState().Lock();
  h->held = false;
  core::gLoopHoldArmed.store(false);
  h->changed.notify_all();
}

}  // namespace plat
