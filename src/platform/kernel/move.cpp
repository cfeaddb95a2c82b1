// DosMove(old, new) over renameat2(RENAME_NOREPLACE): an existing entry at the new path is
// never replaced, and there is no window between a check and the rename in which one could
// appear. Where the file system refuses the flag, a file is moved by a hard link (which fails
// when the new name exists) and the removal of the old name; a directory cannot be moved that
// way and is refused with ERROR_NOT_SUPPORTED.
//
// Return codes: ERROR_FILE_NOT_FOUND (the entry is missing), ERROR_PATH_NOT_FOUND (a directory
// on either path is missing), ERROR_ALREADY_EXISTS (the new name is taken; both entries stay as
// they were), ERROR_ACCESS_DENIED (no permission, or a directory into itself),
// ERROR_NOT_SAME_DEVICE, ERROR_FILENAME_EXCED_RANGE (a name over 255 bytes or a path over the
// host's limit), ERROR_INVALID_NAME (an empty path, one ending in a separator, a last component
// "." or "..", a name no host name gives, a new name abbreviated as no entry is),
// ERROR_INVALID_DRIVE (a drive other than C:).
#include "kernel/move.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "kernel/errors.h"
#include "kernel/paths.h"
#include "kernel/recent_listing.h"
#include "pmapi.h"

namespace plat::kernel {
namespace {

std::atomic<bool> g_noReplaceRefused{false};  // test hook only; atomic, no lock needed

std::string_view LastComponent(std::string_view hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string ParentOf(std::string_view hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string("/") : std::string(hostPath.substr(0, slash));
}

// Translates one path of a move and checks that it names an entry by a usable last component.
APIRET MovePath(PCSZ kernelPath, std::string* host) {
  const std::string_view path = kernelPath;
  if (path.empty() || IsKernelSeparator(path.back())) return ERROR_INVALID_NAME;
  if (APIRET rc = HostPathFromKernel(path, host); rc != NO_ERROR) return rc;
  const std::string_view name = LastComponent(*host);
  if (name.empty() || name == "." || name == "..") return ERROR_INVALID_NAME;
  if (name.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
  if (name.size() > NAME_MAX || host->size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  return NO_ERROR;
}

bool Exists(const std::string& hostPath, struct stat* st) {
  return lstat(hostPath.c_str(), st) == 0;
}

// What a failed rename means, told apart by looking at the paths afterwards.
APIRET MoveError(int err, const std::string& oldPath) {
  if (err == ENOENT) {
    struct stat st {};
    if (Exists(oldPath, &st)) return ERROR_PATH_NOT_FOUND;  // the new name's directory is gone
    return Exists(ParentOf(oldPath), &st) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  return ErrorFromErrno(err);
}

bool IsInside(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

// Two names for one entry (a case-insensitive file system, or the same entry by another
// spelling): renaming replaces nothing, so the plain rename may run. A file with more than one
// link could be a second entry of its own, so it never qualifies.
bool SameEntry(const std::string& oldPath, const std::string& newPath) {
  struct stat a {
  }, b{};
  if (!Exists(oldPath, &a) || !Exists(newPath, &b)) return false;
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
  return S_ISDIR(a.st_mode) || a.st_nlink == 1;
}

// Moves a file (anything but a directory) by linking the new name and unlinking the old one.
APIRET MoveByLink(const std::string& oldPath, const std::string& newPath) {
  if (linkat(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), 0) != 0) {
    return MoveError(errno, oldPath);
  }
  if (unlink(oldPath.c_str()) != 0) {
    const int err = errno;
    unlink(newPath.c_str());  // leave things as they were: the old name only
    return MoveError(err, oldPath);
  }
  return NO_ERROR;
}

APIRET Rename(const std::string& oldPath, const std::string& newPath) {
  int err = EINVAL;
  if (!g_noReplaceRefused.load(std::memory_order_relaxed)) {
    if (renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
      return NO_ERROR;
    }
    err = errno;
  }
  if (err == EEXIST && SameEntry(oldPath, newPath)) {
    return rename(oldPath.c_str(), newPath.c_str()) == 0 ? NO_ERROR : MoveError(errno, oldPath);
  }
  if (err != EINVAL && err != ENOSYS) return MoveError(err, oldPath);
  struct stat st {};
  if (!Exists(oldPath, &st)) return MoveError(errno, oldPath);
  if (!S_ISDIR(st.st_mode)) return MoveByLink(oldPath, newPath);
  // For a directory EINVAL is also the answer to a move into itself; otherwise the file system
  // refused the flag, and a directory has no safe way around that.
  return err == EINVAL && IsInside(newPath, oldPath) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED;
}

}  // namespace

void SimulateNoReplaceRefusedForTest(bool on) { g_noReplaceRefused.store(on); }

}  // namespace plat::kernel

using namespace plat::kernel;

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosMove", ERROR_ACCESS_DENIED, &rc)) return rc;
  if (!pszOld || !pszNew) return ERROR_INVALID_PARAMETER;
  std::string oldPath, newPath;
  if (rc = MovePath(pszOld, &oldPath); rc != NO_ERROR) return rc;
  if (rc = MovePath(pszNew, &newPath); rc != NO_ERROR) {
    // Only an abbreviated name is looked up while a path is translated, and no new entry can
    // be given one: the new name is what is wrong, not the entry being moved.
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_NAME : rc;
  }
  // The same entry by the same path: nothing to do, and nothing is looked at.
  if (oldPath == newPath) return NO_ERROR;
  rc = Rename(oldPath, newPath);
  // Even a failed attempt may have changed something (a link made and not undone).
  NoteFileSystemChange();
  return rc;
}
