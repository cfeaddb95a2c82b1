// DosMove(old, new) over renameat2(RENAME_NOREPLACE): an existing entry at the new path is
// never replaced, and there is no window between a check and the rename in which one could
// appear. Where the file system refuses the flag, a file is moved by hard links through a
// directory of the move's own (MoveByLink), which never removes an entry it did not move; a
// directory cannot be moved that way and is refused with ERROR_NOT_SUPPORTED.
//
// Both paths are resolved through kernel/dir_walk.h: below a directory a search listed, no
// symbolic link on the way is followed.
//
// Return codes: ERROR_FILE_NOT_FOUND (the entry is missing), ERROR_PATH_NOT_FOUND (a directory
// on either path is missing, is no directory or is a link below a listed directory),
// ERROR_ALREADY_EXISTS (the new name is taken; both entries stay as they were),
// ERROR_ACCESS_DENIED (no permission, or a directory into itself), ERROR_NOT_SAME_DEVICE,
// ERROR_FILENAME_EXCED_RANGE (a name over 255 bytes or a path over the host's limit),
// ERROR_INVALID_NAME (an empty path, one ending in a separator, a last component "." or "..", a
// name no host name gives, a new name abbreviated as no entry is), ERROR_INVALID_DRIVE (a drive
// other than C:), ERROR_SHARING_VIOLATION (the fallback: an entry that another process put at
// the old name while the file was moved could not be given back, and waits in the move's
// directory).
#include "kernel/move.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "kernel/dir_walk.h"
#include "kernel/errors.h"
#include "kernel/failpoint.h"
#include "kernel/fd.h"
#include "kernel/paths.h"
#include "kernel/recent_listing.h"
#include "pmapi.h"

namespace plat::kernel {
namespace {

std::atomic<bool> g_noReplaceRefused{false};  // test hook only; atomic, no lock needed

// One side of a move: the host path, the directory holding the entry and the entry's name.
struct MoveEnd {
  std::string path;
  UniqueFd dir;
  std::string name;
};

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

// Opens the directory of a translated path.
APIRET OpenEnd(std::string hostPath, MoveEnd* end) {
  const std::string dir = ParentOf(hostPath);
  const int fd = dir.front() == '/' ? OpenDirectoryForMove(dir)
                                    : open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
  end->dir = UniqueFd(fd);
  end->name = std::string(LastComponent(hostPath));
  end->path = std::move(hostPath);
  return NO_ERROR;
}

bool Stat(const MoveEnd& e, struct stat* st) {
  return fstatat(e.dir.get(), e.name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// What a failed rename means: a missing entry, or the directories having gone meanwhile.
APIRET MoveError(int err, const MoveEnd& from) {
  if (err == ENOENT) {
    struct stat st {};
    return Stat(from, &st) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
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
bool SameEntry(const MoveEnd& from, const MoveEnd& to) {
  struct stat a {
  }, b{};
  if (!Stat(from, &a) || !Stat(to, &b)) return false;
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
  return S_ISDIR(a.st_mode) || a.st_nlink == 1;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A directory of the move's own beside the old name (mode 0700, a random name): the names it
// holds are touched by nothing but this move, so a link there can be checked and removed
// without another process's entry taking its place in between. Removed when the move is done,
// unless it keeps an entry it could not give back.
class MoveDir {
 public:
  static constexpr const char* kFile = "file";    // the moved file, while it is moved
  static constexpr const char* kTaken = "taken";  // what the old name named when it was taken

  ~MoveDir() {
    if (!fd_.valid()) return;
    unlinkat(fd_.get(), kFile, 0);
    if (!keep_) unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);  // only ever an empty one
  }

  APIRET Make(int parent) {
    parent_ = parent;
    for (int attempt = 0; attempt < 8; ++attempt) {
      uint64_t r = 0;
      if (getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return ERROR_ACCESS_DENIED;
      char name[40];
      std::snprintf(name, sizeof name, ".talvero-move-%016" PRIx64, r);
      if (mkdirat(parent, name, 0700) != 0) {
        if (errno == EEXIST) continue;
        return ErrorFromErrno(errno);
      }
      name_ = name;
      fd_ = UniqueFd(openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat st {};
      // Ours alone, or the guarantee does not hold: then nothing is moved.
      if (!fd_.valid() || fstat(fd_.get(), &st) != 0 || st.st_uid != geteuid() ||
          (st.st_mode & 077) != 0) {
        keep_ = true;
        return ERROR_NOT_SUPPORTED;
      }
      return NO_ERROR;
    }
    return ERROR_ACCESS_DENIED;
  }

  int fd() const { return fd_.get(); }
  void Keep() { keep_ = true; }

 private:
  int parent_ = -1;
  std::string name_;
  UniqueFd fd_;
  bool keep_ = false;
};

// What became of a name that is to go only while it names the moved file.
enum class Removal { kRemoved, kGone, kOtherLeft, kOtherKept, kFailed };

// Takes the name into the move's directory (a rename there replaces nothing), and removes it
// only if it is the moved file; anything else goes back where it was by a link, which never
// replaces an entry. If that name has been taken again meanwhile, the entry stays in the move's
// directory (kOtherKept).
Removal RemoveIfStill(const MoveEnd& e, MoveDir& dir, const struct stat& moved, int* err) {
  if (renameat(e.dir.get(), e.name.c_str(), dir.fd(), MoveDir::kTaken) != 0) {
    *err = errno;
    return *err == ENOENT ? Removal::kGone : Removal::kFailed;
  }
  failpoint::RunHook("DosMove.OldNameTaken", {});
  struct stat taken {};
  if (fstatat(dir.fd(), MoveDir::kTaken, &taken, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(taken, moved)) {
    unlinkat(dir.fd(), MoveDir::kTaken, 0);
    return Removal::kRemoved;
  }
  if (linkat(dir.fd(), MoveDir::kTaken, e.dir.get(), e.name.c_str(), 0) == 0) {
    unlinkat(dir.fd(), MoveDir::kTaken, 0);
    return Removal::kOtherLeft;
  }
  dir.Keep();
  return Removal::kOtherKept;
}

// Moves a file (anything but a directory): the old name is linked to a private name, the new
// name to that private one (a link fails when its name exists), and then the old name goes,
// only if it still names that file. Whatever another process does meanwhile, nothing is
// replaced and nothing it put at either name is removed.
APIRET MoveByLink(const MoveEnd& from, const MoveEnd& to) {
  MoveDir dir;
  if (APIRET rc = dir.Make(from.dir.get()); rc != NO_ERROR) return rc;
  if (linkat(from.dir.get(), from.name.c_str(), dir.fd(), MoveDir::kFile, 0) != 0) {
    return MoveError(errno, from);
  }
  struct stat moved {};
  if (fstatat(dir.fd(), MoveDir::kFile, &moved, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrorFromErrno(errno);
  }
  if (linkat(dir.fd(), MoveDir::kFile, to.dir.get(), to.name.c_str(), 0) != 0) {
    return MoveError(errno, from);
  }
  failpoint::RunHook("DosMove.NewNameLinked", {});
  int err = 0;
  switch (RemoveIfStill(from, dir, moved, &err)) {
    case Removal::kRemoved:
    case Removal::kGone:       // moved away meanwhile: the file is at the new name all the same
    case Removal::kOtherLeft:  // another entry took the old name: it stays there
      return NO_ERROR;
    case Removal::kOtherKept:
      return ERROR_SHARING_VIOLATION;
    case Removal::kFailed:
      break;
  }
  // The old name stays: the new one goes again, as long as it is the moved file.
  int ignored = 0;
  RemoveIfStill(to, dir, moved, &ignored);
  return MoveError(err, from);
}

APIRET Rename(const MoveEnd& from, const MoveEnd& to) {
  int err = EINVAL;
  if (!g_noReplaceRefused.load(std::memory_order_relaxed)) {
    if (renameat2(from.dir.get(), from.name.c_str(), to.dir.get(), to.name.c_str(),
                  RENAME_NOREPLACE) == 0) {
      return NO_ERROR;
    }
    err = errno;
  }
  if (err == EEXIST && SameEntry(from, to)) {
    return renameat(from.dir.get(), from.name.c_str(), to.dir.get(), to.name.c_str()) == 0
               ? NO_ERROR
               : MoveError(errno, from);
  }
  if (err != EINVAL && err != ENOSYS) return MoveError(err, from);
  struct stat st {};
  if (!Stat(from, &st)) return MoveError(errno, from);
  if (!S_ISDIR(st.st_mode)) return MoveByLink(from, to);
  // For a directory EINVAL is also the answer to a move into itself; otherwise the file system
  // refused the flag, and a directory has no safe way around that.
  return err == EINVAL && IsInside(to.path, from.path) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED;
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
  MoveEnd from, to;
  if (rc = OpenEnd(std::move(oldPath), &from); rc != NO_ERROR) return rc;
  if (rc = OpenEnd(std::move(newPath), &to); rc != NO_ERROR) return rc;
  rc = Rename(from, to);
  // Even a failed attempt may have changed something.
  NoteFileSystemChange();
  return rc;
}
