// Opening the directory a listing reads relative to a directory the same thread read before.
// A scan reads a directory, then each of its subdirectories: opening "/a/b/c/d" by its full
// path makes the host look up every component again, while the descriptor of "/a/b/c" is at
// hand. Each thread keeps the descriptors of the directories it read last that are ancestors of
// the one it reads now (a chain from the first one held down to the newest), and opens the next
// one relative to the nearest of them.
//
// Below a held directory no symbolic link is followed (kernel/dir_walk.h): each name on the way
// is opened with O_NOFOLLOW | O_DIRECTORY, and a directory that the held one's listing showed
// must still be that directory (device and inode), so a directory swapped for a link, or for
// another directory, between its listing and its opening is refused, never read. Without a held
// ancestor the directory is opened from the listing root above it (or by its full path, which
// makes it a root). Otherwise the host resolves the names as on the way down the full path:
// "." and ".." as written, the same search-permission checks. A held directory that was moved
// since it was opened is the other difference: a platform move (DosMove) drops every thread's
// chain, so only a move by another process, made while the scan runs, is seen as if it had
// happened after the directories below were read.
#pragma once

#include <string>
#include <vector>

#include "kernel/dir_walk.h"

namespace plat::kernel {

// A subdirectory that a listing showed, by its host name.
struct ListedDir {
  std::string name;
  DirId id;
};

// A directory opened for listing (O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, and
// O_NOFOLLOW below a held directory or a listing root). The descriptor is held by the thread's
// chain, which closes it once it reads a directory that does not lie below it; when the chain is
// full, the OpenedDir owns it and closes it.
class OpenedDir {
 public:
  OpenedDir(int fd, bool owned) : fd_(fd), owned_(owned) {}
  // A failed open, with its errno.
  static OpenedDir Failed(int err) { return OpenedDir(-1, false, err); }
  ~OpenedDir();
  OpenedDir(const OpenedDir&) = delete;
  OpenedDir& operator=(const OpenedDir&) = delete;

  int fd() const { return fd_; }  // -1 when the open failed, with its errno in error()
  int error() const { return error_; }

  // Tells the thread's chain which subdirectories the listing of this directory showed, so that
  // opening one of them later checks that it is still that directory.
  void NoteListedDirs(std::vector<ListedDir> dirs) const;

 private:
  OpenedDir(int fd, bool owned, int err) : fd_(fd), owned_(owned), error_(err) {}

  int fd_;
  bool owned_;
  int error_ = 0;
};

// Opens the absolute host path `hostDir` (a trailing "/" is allowed) for listing, relative to
// the nearest directory above it that the calling thread holds, else by its full path.
OpenedDir OpenDirForListing(const std::string& hostDir);

// How many descriptors the calling thread holds (for tests).
size_t HeldDirCount();

}  // namespace plat::kernel
