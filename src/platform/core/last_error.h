// The calling thread's last error as the platform's own parts record it, and the failpoint check
// at the top of a platform call.
#pragma once

#include "pmapi.h"

namespace plat {

// Records an error for WinGetLastError. While a window procedure serves a message sent from
// another thread, the error goes to the sender's anchor block (the sender is the one that asks
// WinGetLastError), and to the calling thread's own as well; otherwise to the calling thread's
// own only.
void SetLastError(ERRORID err);

// The failpoint check at the top of a platform call or control message: true when the named
// failpoint fires, with its armed error (PMERR_FAILPOINT when armed without one) recorded as
// SetLastError does.
bool FailpointHit(const char* name);

}  // namespace plat
