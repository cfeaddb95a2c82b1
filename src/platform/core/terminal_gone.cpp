// The hooks that run when the terminal goes. The message box registers one (with its class) so
// that the core closes the open boxes first without knowing the message box.
#include <algorithm>
#include <vector>

#include "core/core.h"
#include "internal/guarded.h"

namespace plat {
namespace {

using TerminalGoneHooks = std::vector<TerminalGoneHook>;

Guarded<TerminalGoneHooks>& TerminalGoneState() {
  return NeverDestroyed<Guarded<TerminalGoneHooks>>();
}

}  // namespace

void OnTerminalGone(TerminalGoneHook hook) {
  auto hooks = TerminalGoneState().Lock();
  if (std::find(hooks->begin(), hooks->end(), hook) == hooks->end()) hooks->push_back(hook);
}

namespace core {

void RunTerminalGoneHooks(std::vector<HWND>& closeFirst) {
  // A copy, so that no hook runs under the lock (a hook takes locks of its own).
  const TerminalGoneHooks hooks = *TerminalGoneState().Lock();
  for (TerminalGoneHook hook : hooks) hook(closeFirst);
}

}  // namespace core
}  // namespace plat
