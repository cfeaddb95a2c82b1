// DosSleep and DosBeep.
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "kernel/beep.h"
#include "kernel/errors.h"
#include "pmapi.h"

namespace {

// The range of frequencies a beep may have, in Hz.
constexpr ULONG kLowestBeep = 37;
constexpr ULONG kHighestBeep = 32767;

// A single function pointer that any thread may swap and DosBeep reads: an atomic, no lock.
std::atomic<plat::kernel::BeepSink> g_beepSink{nullptr};

}  // namespace

void plat::kernel::SetBeepSink(BeepSink sink) { g_beepSink.store(sink); }

using namespace plat::kernel;

APIRET DosSleep(ULONG msec) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosSleep", ERROR_INVALID_PARAMETER, &rc)) return rc;
  if (msec == 0) {
    sched_yield();
    return NO_ERROR;
  }
  timespec left{static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
  // A signal cuts the sleep short; the rest is slept all the same.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return NO_ERROR;
}

APIRET DosBeep(ULONG freq, ULONG dur) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosBeep", ERROR_INVALID_PARAMETER, &rc)) return rc;
  if (freq < kLowestBeep || freq > kHighestBeep) return ERROR_INVALID_PARAMETER;
  // The display sounds it (or records it, headless); the caller does not wait for its length.
  if (const plat::kernel::BeepSink sink = g_beepSink.load()) sink(freq, dur);
  return NO_ERROR;
}
