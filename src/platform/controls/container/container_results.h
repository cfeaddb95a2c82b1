// How the container's message handlers answer: the -1 sentinel, failures that record an error
// for WinGetLastError, failpoints named after the message, and the CMA_ sentinels callers pass
// in place of a record or a column.
#pragma once

#include <cstdint>

#include "core/last_error.h"
#include "pmapi.h"

namespace plat::cnr {

inline const MRESULT kMinusOne = MRFROMSLONG(-1);

inline MRESULT Fail(ERRORID err, MRESULT result = nullptr) {
  SetLastError(err);
  return result;
}

inline bool IsSentinel(const void* p, ULONG value) {
  return reinterpret_cast<uintptr_t>(p) == value;
}

}  // namespace plat::cnr
