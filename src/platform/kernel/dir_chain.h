// Opening the directory a listing reads relative to a directory the same thread read before.
// A scan reads a directory, then each of its subdirectories: opening "/a/b/c/d" by its full
// path makes the host look up every component again, while the descriptor of "/a/b/c" is at
// hand. Each thread keeps the descriptors of the directories it read last that are ancestors of
// the one it reads now (a chain from the first one held down to the newest), and opens the next
// one relative to the nearest of them.
//
// Below a held directory whose listing showed every subdirectory, no name is followed if it is
// a symbolic link (kernel/dir_walk.h): each is opened with O_NOFOLLOW | O_DIRECTORY, and one the
// listing showed as a directory must still be that directory (device and inode), so a directory
// swapped for a link, or for another directory, between its listing and its opening is refused,
// never read. Other names (the way to the first directory read, a directory listed in part) are
// resolved by the host as on the way down the full path; "." and ".." as written, the same
// search-permission checks everywhere. A directory reached that way becomes a listing root, for
// DosMove. A held directory moved by another process while the scan runs is still read through
// its descriptor, as if the move had come after the directories below were read; after a
// platform move (DosMove) the thread checks that the paths of the directories it holds still
// lead to them, and drops them from the first that does not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dir_walk.h"

namespace plat::kernel {

// The subdirectories that a listing showed, by their host names, the names all in one text (a
// listing allocates as the two grow, not once per directory).
struct ListedDirs {
  struct Dir {
    uint32_t nameAt;
    uint32_t nameSize;
    DirId id;
  };
  std::vector<Dir> dirs;
  std::string names;

  void Add(std::string_view name, DirId id) {
    dirs.push_back(
        Dir{static_cast<uint32_t>(names.size()), static_cast<uint32_t>(name.size()), id});
    names.append(name);
  }
  std::string_view NameOf(const Dir& d) const {
    return std::string_view(names).substr(d.nameAt, d.nameSize);
  }
};

// A directory opened for listing (O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, and
// O_NOFOLLOW below a held directory or a listing root). The descriptor is held by the thread's
// chain, which closes it once it reads a directory that does not lie below it; when the chain is
// full, the OpenedDir owns it and closes it.
class OpenedDir {
 public:
  // `inChain`: the directory is the newest of the thread's chain (which may hold it without
  // its descriptor, when `owned`).
  OpenedDir(int fd, bool owned, bool inChain) : fd_(fd), owned_(owned), inChain_(inChain) {}
  // A failed open, with its errno.
  static OpenedDir Failed(int err) { return OpenedDir(-1, false, false, err); }
  ~OpenedDir();
  OpenedDir(const OpenedDir&) = delete;
  OpenedDir& operator=(const OpenedDir&) = delete;

  int fd() const { return fd_; }  // -1 when the open failed, with its errno in error()
  int error() const { return error_; }

  // Tells the thread's chain which subdirectories the listing of this directory showed, and
  // whether it showed every one (`complete`), so that opening one later checks that it is still
  // that directory and no name there is followed if it is a link.
  void NoteListedDirs(ListedDirs dirs, bool complete) const;

 private:
  OpenedDir(int fd, bool owned, bool inChain, int err)
      : fd_(fd), owned_(owned), inChain_(inChain), error_(err) {}

  int fd_;
  bool owned_;
  bool inChain_;
  int error_ = 0;
};

// Opens the absolute host path `hostDir` (a trailing "/" is allowed) for listing, relative to
// the nearest directory above it that the calling thread holds, else by its full path.
OpenedDir OpenDirForListing(const std::string& hostDir);

// How many descriptors the calling thread holds (for tests).
size_t HeldDirCount();

}  // namespace plat::kernel
