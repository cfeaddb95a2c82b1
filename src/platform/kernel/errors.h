// Return codes of the kernel calls: how a host errno becomes the code the program sees, and the
// failpoint check every call makes first.
#pragma once

#include <string_view>

#include "pmapi.h"

namespace plat::kernel {

// True when the named call must fail now. *rc receives the code it was armed with, or
// `natural` (the call's own failure code) when it was armed with 0, so an armed call never
// "fails" with success.
bool DosFailpoint(std::string_view name, APIRET natural, APIRET* rc);

// The return code for a host errno, for calls that act on a path. ENOENT gives
// ERROR_PATH_NOT_FOUND; callers that can tell a missing entry from a missing directory decide
// that themselves. Codes without a closer match give `fallback`.
APIRET ErrorFromErrno(int err, APIRET fallback = ERROR_ACCESS_DENIED);

}  // namespace plat::kernel
