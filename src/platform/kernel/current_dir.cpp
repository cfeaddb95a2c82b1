// DosQueryCurrentDisk and DosQueryCurrentDir: the one drive C: and the host's working
// directory as a kernel path.
#include <cerrno>
#include <cstring>
#include <string>

#include "kernel/errors.h"
#include "kernel/paths.h"
#include "pmapi.h"

namespace {

constexpr ULONG kDriveC = 3;

// "C:\" + directory + terminator must fit a kernel path of CCHMAXPATH bytes: callers hold the
// directory behind a three-byte drive prefix in a buffer of that size.
constexpr size_t kMaxCurrentDir = CCHMAXPATH - 4;

}  // namespace

using namespace plat::kernel;

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosQueryCurrentDisk", ERROR_INVALID_DRIVE, &rc)) return rc;
  if (!pdisknum || !plogical) return ERROR_INVALID_PARAMETER;
  *pdisknum = kDriveC;
  *plogical = 1UL << (kDriveC - 1);
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosQueryCurrentDir", ERROR_PATH_NOT_FOUND, &rc)) return rc;
  if (disknum != 0 && disknum != kDriveC) return ERROR_INVALID_DRIVE;
  if (!pcbBuf || (!pBuf && *pcbBuf != 0)) return ERROR_INVALID_PARAMETER;
  const std::string cwd = WorkingDirectory();
  if (cwd.empty()) return ERROR_PATH_NOT_FOUND;
  const std::string dir = KernelPathFromHost(cwd);
  // A longer working directory cannot be written as a kernel path at all; saying so is
  // better than handing out a path that overruns the caller's buffer of CCHMAXPATH bytes.
  if (dir.size() > kMaxCurrentDir) return ERROR_FILENAME_EXCED_RANGE;
  const ULONG needed = static_cast<ULONG>(dir.size() + 1);
  if (*pcbBuf < needed) {
    *pcbBuf = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(pBuf, dir.c_str(), needed);
  return NO_ERROR;
}
