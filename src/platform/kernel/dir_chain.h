// Opening the directory a listing reads relative to a directory the same thread read before.
// A scan reads a directory, then each of its subdirectories: opening "/a/b/c/d" by its full
// path makes the host look up every component again, while the descriptor of "/a/b/c" is at
// hand. Each thread keeps the descriptors of the directories it read last that are ancestors of
// the one it reads now (a chain from the first one held down to the newest), and opens the next
// one relative to the nearest of them.
//
// The result is the one a full path gives: the host resolves the same components from the same
// directory, symbolic links and "." and ".." among them, with the same permission checks (a held
// directory's search permission is checked at each lookup, as on the way down a full path). A
// held directory that was moved since it was opened is the one difference: a platform move
// (DosMove) drops every thread's chain, so only a move by another process, made while the scan
// runs, is seen as if it had happened after the directories below were read.
#pragma once

#include <string>

namespace plat::kernel {

// A directory opened for listing (O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC). The
// descriptor is held by the thread's chain, which closes it once it reads a directory that does
// not lie below it; when the chain is full, the OpenedDir owns it and closes it.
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
