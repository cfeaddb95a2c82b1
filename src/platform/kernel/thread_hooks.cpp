/*
 * Keeps one process-wide, locked list of begin/end hook pairs, from which each starting and each
 * finishing thread takes its own snapshot to run.
 */
#include "kernel/thread_hooks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "internal/guarded.h"

namespace plat::kernel {
namespace {

using HookPairs = std::vector<std::pair<ThreadHook, ThreadHook>>;

Guarded<HookPairs>& ThreadHookState() { return NeverDestroyed<Guarded<HookPairs>>(); }

}  // namespace

void OnEveryThread(ThreadHook begin, ThreadHook end) {
  auto hooks = ThreadHookState().Lock();
  const std::pair<ThreadHook, ThreadHook> pair{begin, end};
  // Both pointers must match to count as a duplicate: {a, null} and {a, b} are two pairs, and a
  // then runs twice.
  if (std::find(hooks->begin(), hooks->end(), pair) == hooks->end()) hooks->push_back(pair);
}

// Copies, so that no hook runs under the lock.
void RunThreadBegin() {
  const HookPairs hooks = *ThreadHookState().Lock();
  for (const auto& [begin, end] : hooks) {
    if (begin) begin();
  }
}

void RunThreadEnd() {
  const HookPairs hooks = *ThreadHookState().Lock();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    if (it->second) it->second();
  }
}

}  // namespace plat::kernel
