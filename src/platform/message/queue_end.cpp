// The hooks that run when a thread's message queue goes. Controls register them (with their
// class) so that the core can tell them without knowing any control.
#include <algorithm>
#include <mutex>
#include <vector>

#include "window/core.h"

namespace plat {
namespace {

struct QueueEndHooks {
  std::mutex mutex;
  std::vector<QueueEndHook> hooks;  // guarded by mutex
};

QueueEndHooks& Hooks() {
  static auto* hooks = new QueueEndHooks;  // never destroyed: threads end after static exit
  return *hooks;
}

}  // namespace

void OnQueueEnd(QueueEndHook hook) {
  QueueEndHooks& h = Hooks();
  std::lock_guard lock(h.mutex);
  if (std::find(h.hooks.begin(), h.hooks.end(), hook) == h.hooks.end()) h.hooks.push_back(hook);
}

namespace core {

void RunQueueEndHooks(HMQ hmq) {
  std::vector<QueueEndHook> hooks;
  {
    // A copy, so that no hook runs under the lock (a hook takes locks of its own).
    QueueEndHooks& h = Hooks();
    std::lock_guard lock(h.mutex);
    hooks = h.hooks;
  }
  for (QueueEndHook hook : hooks) hook(hmq);
}

}  // namespace core
}  // namespace plat
