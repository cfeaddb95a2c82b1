// The last error the platform's own parts record, and the failpoint check that records one.
// Every file of the core calls these; they reach nothing of the core but the thread's context.
#include "core/core.h"
#include "kernel/failpoint.h"

namespace plat {

void SetLastError(ERRORID err) {
  // While serving another thread's send the error goes to the sender, who asks for it; it is
  // kept in this thread's own anchor block as well, for code that asks the window's anchor block
  // (WinQueryAnchorBlock of the window that failed).
  core::ThreadCtx& ctx = core::Ctx();
  std::atomic<ERRORID>* own = ctx.OwnSink();
  own->store(err, std::memory_order_relaxed);
  if (ctx.sink && ctx.sink != own) ctx.sink->store(err, std::memory_order_relaxed);
}

bool FailpointHit(const char* name) {
  ULONG err = 0;
  if (!failpoint::Hit(name, &err)) return false;
  SetLastError(err != 0 ? err : PMERR_FAILPOINT);
  return true;
}

}  // namespace plat
