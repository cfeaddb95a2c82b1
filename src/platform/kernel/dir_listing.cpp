#include "kernel/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "kernel/dir_chain.h"
#include "kernel/errors.h"
#include "kernel/failpoint.h"
#include "kernel/paths.h"
#include "kernel/wildcard.h"

namespace plat::kernel {
namespace {

constexpr ULONG kExcludable = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM;

// Room for the names one getdents64 call hands over; each listing thread keeps its own (owned
// by that thread alone), so reading a directory allocates nothing for its names.
constexpr size_t kNamesRoom = 32 * 1024;
thread_local std::unique_ptr<char[]> t_namesRoom;

unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The root's identity, looked up once: the process never changes its root.
struct RootId {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

RootId LookUpRoot() {
  struct stat root {};
  if (stat("/", &root) != 0) return RootId{};
  return RootId{true, root.st_dev, root.st_ino};
}

bool IsRootDirectory(const struct stat& dir) {
  static const RootId once = LookUpRoot();
  const RootId root = once.known ? once : LookUpRoot();
  return root.known && root.dev == dir.st_dev && root.ino == dir.st_ino;
}

APIRET OpenError(int err) {
  // A path through something that is no directory is a missing path, as a missing one is.
  return ErrorFromErrno(err, ERROR_PATH_NOT_FOUND);
}

// The patterns and filter of one listing, with what is known of them before any name is read.
struct Wants {
  std::string_view pattern;
  bool everyName;  // the pattern matches every name: no name is matched against it
  ULONG flAttribute;

  bool Name(std::string_view name) const { return everyName || MatchesPattern(pattern, name); }
};

// Appends `name` to the listing's names as the name of `e`.
void SetName(FindEntry* e, std::string_view name, FoundEntries* out) {
  e->nameAt = static_cast<uint32_t>(out->names.size());
  e->nameSize = static_cast<uint32_t>(name.size());
  out->names.append(name);
}

// The entry for one name of the listing, or false when it vanished meanwhile. *id is its
// identity when it was stat'ed.
bool StatEntry(int dirFd, const dirent64& d, FileTimes* times, FindEntry* out, DirId* id) {
  struct stat st {};
  if (fstatat(dirFd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *out = EntryFromStat(st, times);
    *id = IdOf(st);
    return true;
  }
  if (errno == ENOENT) return false;
  // Listed but not searchable: show the name with what the listing itself says.
  *out = EntryWithoutStat(d.d_type == DT_DIR);
  return true;
}

void AddDotEntries(int dirFd, const struct stat& self, const Wants& wants, FileTimes* times,
                   FoundEntries* out) {
  struct stat parent {};
  const bool searchable = fstatat(dirFd, "..", &parent, AT_SYMLINK_NOFOLLOW) == 0;
  if (!searchable) parent = self;
  FindEntry dot = EntryFromStat(self, times);
  FindEntry dotdot = EntryFromStat(parent, times);
  // Without search permission a lookup of either through the directory fails: the entries keep
  // no kind of their own, so nobody takes the listing's word for one.
  if (!searchable) dot.mode = dotdot.mode = 0;
  for (auto [e, name] : {std::pair{&dot, "."}, std::pair{&dotdot, ".."}}) {
    if (!PassesAttributeFilter(e->attrFile, wants.flAttribute) || !wants.Name(name)) continue;
    SetName(e, name, out);
    out->entries.push_back(*e);
  }
}

// Adds the wanted entries among the names of one getdents64 batch, and the directories among
// them to *dirs.
void AddNames(int dirFd, const char* names, size_t size, const Wants& wants, FileTimes* times,
              FoundEntries* out, ListedDirs* dirs) {
  for (size_t at = 0; at < size;) {
    // The kernel lays the records out aligned for the structure, each name terminated.
    const auto& d = *reinterpret_cast<const dirent64*>(names + at);
    at += d.d_reclen;
    const std::string_view host = d.d_name;
    if (host == "." || host == "..") continue;
    // The kernel name goes straight into the listing's names; an entry not kept takes it back.
    // Always short enough for an entry: a name too long for one is listed abbreviated.
    const size_t nameAt = out->names.size();
    AppendKernelNameFromHost(host, &out->names);
    const std::string_view name = std::string_view(out->names).substr(nameAt);
    FindEntry e;
    DirId id;
    if (!wants.Name(name) || !StatEntry(dirFd, d, times, &e, &id) ||
        !PassesAttributeFilter(e.attrFile, wants.flAttribute)) {
      out->names.resize(nameAt);
      continue;
    }
    e.nameAt = static_cast<uint32_t>(nameAt);
    e.nameSize = static_cast<uint32_t>(name.size());
    if (S_ISDIR(e.mode)) dirs->Add(host, id);
    out->entries.push_back(e);
  }
}

// Room for a directory's entries and names as its size suggests (the bytes its records take on
// most file systems, a little more than its names), so that a listing mostly allocates each once;
// at most a few hundred kilobytes ahead (a directory emptied after it was large keeps its size),
// the rest as it comes.
void ReserveFor(const struct stat& self, FoundEntries* out) {
  constexpr off_t kMostNames = 256 * 1024;
  constexpr off_t kBytesPerName = 32;  // a directory record's header and a short name
  const off_t size = std::clamp<off_t>(self.st_size, 1024, kMostNames);
  out->names.reserve(static_cast<size_t>(size));
  out->entries.reserve(static_cast<size_t>(size / kBytesPerName));
}

}  // namespace

bool PassesAttributeFilter(ULONG entryAttr, ULONG flAttribute) {
  const ULONG mustHave = (flAttribute >> 8) & 0xFF;
  const ULONG allowed = (flAttribute | mustHave) & kExcludable;
  if ((entryAttr & kExcludable & ~allowed) != 0) return false;
  return (entryAttr & mustHave) == mustHave;
}

bool ListedBefore(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
    const unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

APIRET ReadDirectory(const std::string& hostDir, std::string_view pattern, ULONG flAttribute,
                     FoundEntries* out) {
  out->entries.clear();
  out->names.clear();
  // O_DIRECTORY refuses anything else before it is opened, so a FIFO never blocks us here.
  const OpenedDir dir = OpenDirForListing(hostDir);
  if (dir.fd() < 0) return OpenError(dir.error());
  const int fd = dir.fd();
  struct stat self {};
  if (fstat(fd, &self) != 0) return OpenError(errno);
  if (!t_namesRoom) t_namesRoom = std::make_unique<char[]>(kNamesRoom);
  ReserveFor(self, out);

  const Wants wants{pattern, MatchesEveryName(pattern), flAttribute};
  FileTimes times;
  if (!IsRootDirectory(self)) AddDotEntries(fd, self, wants, &times, out);
  const size_t firstName = out->entries.size();
  failpoint::RunHook("ReadDirectory", hostDir);  // a test holds the read here: a hung file system
  // A read that fails part way ends the listing with what was read, as the end would.
  ListedDirs dirs;
  for (ssize_t got; (got = getdents64(fd, t_namesRoom.get(), kNamesRoom)) > 0;) {
    AddNames(fd, t_namesRoom.get(), static_cast<size_t>(got), wants, &times, out, &dirs);
  }
  // Every subdirectory is among the entries when every name matches and every directory passes
  // the filter (a read-only one too).
  const bool complete = (pattern == "*" || pattern == "*.*") &&
                        PassesAttributeFilter(FILE_DIRECTORY, flAttribute) &&
                        PassesAttributeFilter(FILE_DIRECTORY | FILE_READONLY, flAttribute);
  dir.NoteListedDirs(std::move(dirs), complete);
  const FoundEntries& found = *out;
  std::sort(out->entries.begin() + static_cast<ptrdiff_t>(firstName), out->entries.end(),
            [&found](const FindEntry& a, const FindEntry& b) {
              return ListedBefore(found.NameOf(a), found.NameOf(b));
            });
  return NO_ERROR;
}

}  // namespace plat::kernel
