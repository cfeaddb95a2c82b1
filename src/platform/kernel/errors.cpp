/*
 * Turns failures into the return codes the program sees: a host errno through a fixed mapping, a
 * failpoint through the code it was armed with.
 */
#include "kernel/errors.h"

#include <cerrno>

#include "kernel/failpoint.h"

namespace plat::kernel {

bool DosFailpoint(std::string_view name, APIRET natural, APIRET* rc) {
  ULONG armed = 0;
  // *rc is written only on a hit, so otherwise the caller's value stands. DosFindFirst armed with
  // 0 returns its natural ERROR_PATH_NOT_FOUND.
  if (!failpoint::Hit(name, &armed)) return false;
  *rc = armed != NO_ERROR ? armed : natural;
  return true;
}

APIRET ErrorFromErrno(int err, APIRET fallback) {
  switch (err) {
    case 0:
      return NO_ERROR;
    // OpenBelow leaves ENOTDIR for a link it would not follow, so a refused link looks to the
    // program like a missing path.
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ESTALE:  // a directory that is no longer the one that was listed
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
    case ENOTEMPTY:
      return ERROR_ALREADY_EXISTS;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EOPNOTSUPP:
    case ENOSYS:
      return ERROR_NOT_SUPPORTED;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return fallback;
  }
}

}  // namespace plat::kernel
