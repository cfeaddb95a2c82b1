#include "kernel/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "kernel/errors.h"
#include "kernel/paths.h"
#include "kernel/wildcard.h"

namespace plat::kernel {
namespace {

constexpr ULONG kExcludable = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM;

unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsRootDirectory(const struct stat& dir) {
  struct stat root {};
  return stat("/", &root) == 0 && root.st_dev == dir.st_dev && root.st_ino == dir.st_ino;
}

APIRET OpenError(int err) {
  // A path through something that is no directory is a missing path, as a missing one is.
  return ErrorFromErrno(err, ERROR_PATH_NOT_FOUND);
}

bool Wanted(const FindEntry& e, std::string_view pattern, ULONG flAttribute) {
  return PassesAttributeFilter(e.attrFile, flAttribute) && MatchesPattern(pattern, e.name);
}

// The entry for one name of the listing, or false when it vanished meanwhile.
bool StatEntry(int dirFd, const dirent& d, std::string kernelName, FindEntry* out) {
  struct stat st {};
  if (fstatat(dirFd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *out = EntryFromStat(std::move(kernelName), st);
    return true;
  }
  if (errno == ENOENT) return false;
  // Listed but not searchable: show the name with what the listing itself says.
  *out = EntryWithoutStat(std::move(kernelName), d.d_type == DT_DIR);
  return true;
}

void AddDotEntries(int dirFd, const struct stat& self, std::string_view pattern, ULONG flAttribute,
                   std::vector<FindEntry>* out) {
  struct stat parent {};
  const bool searchable = fstatat(dirFd, "..", &parent, AT_SYMLINK_NOFOLLOW) == 0;
  if (!searchable) parent = self;
  FindEntry dot = EntryFromStat(".", self);
  FindEntry dotdot = EntryFromStat("..", parent);
  // Without search permission a lookup of either through the directory fails: the entries keep
  // no kind of their own, so nobody takes the listing's word for one.
  if (!searchable) dot.mode = dotdot.mode = 0;
  if (Wanted(dot, pattern, flAttribute)) out->push_back(std::move(dot));
  if (Wanted(dotdot, pattern, flAttribute)) out->push_back(std::move(dotdot));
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
                     std::vector<FindEntry>* out) {
  out->clear();
  // O_DIRECTORY refuses anything else before it is opened, so a FIFO never blocks us here.
  const int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenError(errno);
  struct stat self {};
  if (fstat(fd, &self) != 0) {
    const int err = errno;
    close(fd);
    return OpenError(err);
  }
  DirHandle dir(fdopendir(fd));
  if (!dir) {
    const int err = errno;
    close(fd);
    return OpenError(err);
  }

  if (!IsRootDirectory(self)) AddDotEntries(dirfd(dir.get()), self, pattern, flAttribute, out);
  const size_t firstName = out->size();
  while (const dirent* d = readdir(dir.get())) {
    const std::string_view hostName = d->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::string name = KernelNameFromHost(hostName);
    // A name whose kernel form is too long for an entry could only be shown cut short, and a
    // cut name would lead every later call to another entry or none: it is left out.
    if (name.size() > kMaxEntryName) continue;
    if (!MatchesPattern(pattern, name)) continue;
    FindEntry e;
    if (!StatEntry(dirfd(dir.get()), *d, std::move(name), &e)) continue;
    if (PassesAttributeFilter(e.attrFile, flAttribute)) out->push_back(std::move(e));
  }
  std::sort(out->begin() + static_cast<ptrdiff_t>(firstName), out->end(),
            [](const FindEntry& a, const FindEntry& b) { return ListedBefore(a.name, b.name); });
  return NO_ERROR;
}

}  // namespace plat::kernel
