// The hooks that run when a thread's message queue goes. Controls register them (with their
// class) so that the core can tell them without knowing any control.
#include <algorithm>
#include <vector>

#include "core/core.h"
#include "internal/guarded.h"

namespace plat {
namespace {

using QueueEndHooks = std::vector<QueueEndHook>;

Guarded<QueueEndHooks>& QueueEndState() { return NeverDestroyed<Guarded<QueueEndHooks>>(); }

}  // namespace

void OnQueueEnd(QueueEndHook hook) {
  auto hooks = QueueEndState().Lock();
  if (std::find(hooks->begin(), hooks->end(), hook) == hooks->end()) hooks->push_back(hook);
}

namespace core {

void RunQueueEndHooks(HMQ hmq) {
  // A copy, so that no hook runs under the lock (a hook takes locks of its own).
  const QueueEndHooks hooks = *QueueEndState().Lock();
  for (QueueEndHook hook : hooks) hook(hmq);
}

}  // namespace core
}  // namespace plat
