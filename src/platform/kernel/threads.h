// DosCreateThread: a detached thread whose stack holds the caller's own frames plus the
// platform's share. docs/kernel.md gives the measurements behind the share.
#pragma once

#include <cstddef>

#include "pmapi.h"

namespace plat::kernel {

// What every thread's stack gets beyond the caller's cbStack: glibc's static TLS and thread
// descriptor (kept inside the stack), and the platform's own frames on that thread (kernel
// calls, cross-thread sends, title changes, message boxes with their modal loop). Under the
// sanitizers every frame is larger and the runtimes keep more per thread.
#if defined(TALVERO_SANITIZER)
constexpr size_t kPlatformStackShare = 2048 * 1024;
constexpr size_t kCallerFrameFactor = 4;  // the caller's own frames grow with their redzones
#else
constexpr size_t kPlatformStackShare = 256 * 1024;
constexpr size_t kCallerFrameFactor = 1;
#endif

// The stack size a thread asked for with cbStack is started with (page-rounded, never below the
// host's minimum).
size_t ThreadStackSize(ULONG cbStack);

}  // namespace plat::kernel
