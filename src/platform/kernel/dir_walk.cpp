#include "kernel/dir_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "internal/guarded.h"
#include "kernel/fd.h"

namespace plat::kernel {
namespace {

struct Root {
  std::string path;  // absolute, without a trailing "/" ("/" for the root of the host)
  DirId id;
};

// Few: one per directory listed below no other (the program has one, its window's directory).
using Roots = std::vector<Root>;

Guarded<Roots>& RootState() { return NeverDestroyed<Guarded<Roots>>(); }

constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The part of `path` below `ancestor`: empty when they are equal, npos-free view; false when
// `ancestor` is neither `path` nor above it.
bool Below(std::string_view ancestor, std::string_view path, std::string_view* rest) {
  if (path.compare(0, ancestor.size(), ancestor) != 0) return false;
  if (path.size() == ancestor.size()) {
    *rest = {};
    return true;
  }
  if (ancestor == "/") {
    *rest = path.substr(1);
    return true;
  }
  if (path[ancestor.size()] != '/') return false;
  *rest = path.substr(ancestor.size() + 1);
  return true;
}

// The nearest root at or above `dir`, copied out of the lock.
bool NearestRoot(std::string_view dir, Root* found, std::string_view* rest) {
  auto roots = RootState().Lock();
  bool any = false;
  for (const Root& r : *roots) {
    std::string_view below;
    if ((!any || r.path.size() > found->path.size()) && Below(r.path, dir, &below)) {
      *found = r;
      *rest = below;
      any = true;
    }
  }
  return any;
}

void NoteRoot(std::string_view dir, DirId id) {
  auto roots = RootState().Lock();
  for (Root& r : *roots) {
    if (r.path == dir) {
      r.id = id;
      return;
    }
  }
  roots->push_back(Root{std::string(dir), id});
}

int OpenedWithId(int fd, DirId* id) {
  struct stat st {};
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  *id = IdOf(st);
  return fd;
}

}  // namespace

int OpenBelow(int from, std::string_view rest, int lastFlags, const DirId* firstId) {
  UniqueFd held;  // the directory reached so far, once it is one of ours
  int at = from;
  for (size_t i = 0; i < rest.size();) {
    size_t end = rest.find('/', i);
    if (end == std::string_view::npos) end = rest.size();
    const std::string name(rest.substr(i, end - i));
    const bool last = end == rest.size();
    const int flags = last ? (lastFlags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : kStepFlags;
    UniqueFd next(openat(at, name.c_str(), flags));
    if (!next.valid()) return -1;
    if (i == 0 && firstId) {
      struct stat st {};
      if (fstat(next.get(), &st) != 0) return -1;
      if (IdOf(st) != *firstId) {
        errno = ESTALE;
        return -1;
      }
    }
    held = std::move(next);
    at = held.get();
    i = end + 1;
  }
  if (!held.valid()) return openat(from, ".", lastFlags | O_DIRECTORY | O_CLOEXEC);
  return held.Release();
}

int OpenDirectory(std::string_view dir, int lastFlags, OpenFor use) {
  const std::string full(dir);
  const int flags = lastFlags | O_DIRECTORY | O_CLOEXEC;
  Root root;
  std::string_view rest;
  if (!NearestRoot(dir, &root, &rest)) {
    DirId id;
    const int fd = OpenedWithId(open(full.c_str(), flags), &id);
    if (fd >= 0 && use == OpenFor::kSearch) NoteRoot(dir, id);
    return fd;
  }
  if (rest.empty() && use == OpenFor::kSearch) {
    // The root listed again: whatever its path names now is what the program looks at.
    DirId id;
    const int fd = OpenedWithId(open(full.c_str(), flags), &id);
    if (fd >= 0) NoteRoot(dir, id);
    return fd;
  }
  DirId id;
  // The root's own path is resolved as written, links included: it is where the program looks.
  const int topFlags = rest.empty() ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC;
  UniqueFd top(OpenedWithId(open(root.path.c_str(), topFlags), &id));
  if (!top.valid()) return -1;
  if (id != root.id) {
    errno = ESTALE;  // the path of the listed directory names another one now
    return -1;
  }
  if (rest.empty()) return top.Release();
  return OpenBelow(top.get(), rest, lastFlags, nullptr);
}

}  // namespace plat::kernel
