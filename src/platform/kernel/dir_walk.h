// Opening a directory without leaving the trees the process listed. A search that opens a
// directory by its full path, because no directory it lies in was listed before, makes it a
// listing root: the place the program chose to look, reached as the host resolves the path
// (symbolic links in it included). Below a root nothing is reached through a symbolic link:
// every directory below it, for a search as for a move, is opened from the root one component
// at a time with O_NOFOLLOW | O_DIRECTORY, so a directory swapped for a link by another process
// is refused rather than followed. The root itself is looked up by its path again each time and
// must still be the directory that was listed (device and inode).
//
// Shared state: the roots, one process-wide list guarded by its mutex (dir_walk.cpp); no
// directory is opened while it is held.
#pragma once

#include <sys/stat.h>

#include <string_view>

namespace plat::kernel {

// A directory's identity.
struct DirId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const DirId&) const = default;
};

inline DirId IdOf(const struct stat& st) { return DirId{st.st_dev, st.st_ino}; }

// Opens `rest` (names separated by "/", none empty) below the directory `from`: each name with
// O_NOFOLLOW | O_DIRECTORY (a link on the way gives ENOTDIR), the last with `lastFlags` added.
// When `firstId` is given, the first name must be that directory (else ESTALE). "." and ".."
// are the host's, as written. Returns the descriptor, or -1 with errno set.
int OpenBelow(int from, std::string_view rest, int lastFlags, const DirId* firstId);

// How a directory is opened: for a search (a directory below no root becomes one; listing a
// root again takes it as it is now), or for a move (which makes no root, and refuses a root that
// is no longer the directory that was listed).
enum class OpenFor { kSearch, kMove };

// Opens the absolute host directory `dir` (no trailing "/" but for the root) with `lastFlags`
// added to O_DIRECTORY | O_CLOEXEC: below the nearest root that is `dir` or lies above it, from
// that root as described above; below no root, by its full path. -1 with errno set on failure.
int OpenDirectory(std::string_view dir, int lastFlags, OpenFor use);

}  // namespace plat::kernel
