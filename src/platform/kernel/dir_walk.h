// Opening a directory name by name, so that what a name on the way may be is decided at each
// step: a directory that a listing showed must still be that directory, never a link; a name no
// listing showed is resolved as the host resolves it.
//
// Listing roots: a directory that a search reached by the host's own resolution (its full path,
// or names on the way that no listing showed) is a place the program chose to look, its window's
// directory. The process remembers each root with its identity, for DosMove, which runs on
// another thread than the search and after it: below the nearest root, a move opens every
// directory from the root with O_NOFOLLOW, so a directory of the listed tree swapped for a link
// is refused rather than followed. The root itself is looked up by its path again and must still
// be the directory that was listed (device and inode).
//
// Shared state: the roots, one process-wide list guarded by its mutex (dir_walk.cpp); no
// directory is opened while it is held.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string_view>

namespace plat::kernel {

// A directory's identity.
struct DirId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const DirId&) const = default;
};

inline DirId IdOf(const struct stat& st) { return DirId{st.st_dev, st.st_ino}; }

// How one name on the way is to be opened: following a link as the host does, or with
// O_NOFOLLOW; and, when `id` is given, it must then be that directory (else ESTALE).
struct WalkStep {
  bool follow = true;
  const DirId* id = nullptr;
};

// Says how to open `name`, which lies in `parent` (the part of the walked path before it, ""
// for the starting directory).
using WalkRule = std::function<WalkStep(std::string_view parent, std::string_view name)>;

// Opens `rest` (names separated by "/", none empty) below the directory `from`, each name with
// O_DIRECTORY as `rule` says, the last with `lastFlags` added. "." and ".." are the host's, as
// written. *followed (when given) says whether some name was opened following links. Returns
// the descriptor, or -1 with errno set (ENOTDIR for a link opened with O_NOFOLLOW).
int OpenBelow(int from, std::string_view rest, int lastFlags, const WalkRule& rule,
              bool* followed = nullptr);

// Remembers the absolute directory `dir` as a listing root with its identity (a root listed
// again takes the identity it has now).
void NoteListingRoot(std::string_view dir, DirId id);

// Opens the absolute host directory `dir` (no trailing "/" but for the root) for a move
// (O_PATH): below the nearest listing root at or above it, from that root, none of the names
// below it followed if it is a link; below no root, by its full path. ESTALE when the root's
// path names another directory than the one listed.
int OpenDirectoryForMove(std::string_view dir);

}  // namespace plat::kernel
