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

// Few: the program makes one, its window's directory.
using Roots = std::vector<Root>;

Guarded<Roots>& RootState() { return NeverDestroyed<Guarded<Roots>>(); }

// The part of `path` below `ancestor` (empty when they are equal); false when `ancestor` is
// neither `path` nor above it.
bool AtOrBelow(std::string_view ancestor, std::string_view path, std::string_view* rest) {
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
    if ((!any || r.path.size() > found->path.size()) && AtOrBelow(r.path, dir, &below)) {
      *found = r;
      *rest = below;
      any = true;
    }
  }
  return any;
}

}  // namespace

int OpenBelow(int from, std::string_view rest, int lastFlags, const WalkRule& rule,
              bool* followed) {
  if (followed) *followed = false;
  UniqueFd reached;  // the directory reached so far, once it is one of ours
  int at = from;
  for (size_t i = 0; i < rest.size();) {
    size_t end = rest.find('/', i);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view name = rest.substr(i, end - i);
    const WalkStep step = rule(rest.substr(0, i == 0 ? 0 : i - 1), name);
    int flags = (end == rest.size() ? lastFlags : O_PATH) | O_DIRECTORY | O_CLOEXEC;
    if (!step.follow) flags |= O_NOFOLLOW;
    if (step.follow && followed) *followed = true;
    UniqueFd next(openat(at, std::string(name).c_str(), flags));
    if (!next.valid()) return -1;
    if (step.id) {
      struct stat st {};
      if (fstat(next.get(), &st) != 0) return -1;
      if (IdOf(st) != *step.id) {
        errno = ESTALE;  // another directory took the listed one's name
        return -1;
      }
    }
    reached = std::move(next);
    at = reached.get();
    i = end + 1;
  }
  if (!reached.valid()) return openat(from, ".", lastFlags | O_DIRECTORY | O_CLOEXEC);
  return reached.Release();
}

void NoteListingRoot(std::string_view dir, DirId id) {
  auto roots = RootState().Lock();
  for (Root& r : *roots) {
    if (r.path == dir) {
      r.id = id;
      return;
    }
  }
  roots->push_back(Root{std::string(dir), id});
}

int OpenDirectoryForMove(std::string_view dir) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  Root root;
  std::string_view rest;
  if (!NearestRoot(dir, &root, &rest)) return open(std::string(dir).c_str(), kFlags);
  // The root's own path is resolved as written, links included: it is where the program looks.
  UniqueFd top(open(root.path.c_str(), kFlags));
  struct stat st {};
  if (!top.valid() || fstat(top.get(), &st) != 0) return -1;
  if (IdOf(st) != root.id) {
    errno = ESTALE;  // the path of the listed directory names another one now
    return -1;
  }
  if (rest.empty()) return top.Release();
  return OpenBelow(top.get(), rest, O_PATH, [](std::string_view, std::string_view) {
    return WalkStep{false, nullptr};
  });
}

}  // namespace plat::kernel
