// Shared state: each thread's chain is a thread_local that only that thread touches; it closes
// its descriptors when the thread ends. The file-system generation it compares is an atomic.
#include "kernel/dir_chain.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "kernel/recent_listing.h"

namespace plat::kernel {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK;  // O_DIRECTORY and O_CLOEXEC come with it

// More than the deepest chain a 260-character path can hold below a short tree path; beyond it
// directories are opened relative to the deepest one held.
constexpr size_t kMaxHeld = 64;

struct Held {
  std::string path;  // absolute, without a trailing "/" ("/" for the root)
  int fd;
  std::vector<ListedDir> listed;  // the subdirectories its listing showed, by name
};

class Chain {
 public:
  ~Chain() { DropFrom(0); }

  // The chain as it may be used now: a platform move since it was built empties it.
  // The directory opened last, if the chain holds it.
  Held* Newest(int fd) { return !held_.empty() && held_.back().fd == fd ? &held_.back() : nullptr; }

  std::vector<Held>& Current() {
    const uint64_t now = FileSystemGeneration();
    if (now != generation_) {
      DropFrom(0);
      generation_ = now;
    }
    return held_;
  }

  // Closes the descriptors from index `first` on.
  void DropFrom(size_t first) {
    while (held_.size() > first) {
      close(held_.back().fd);
      held_.pop_back();
    }
  }

 private:
  std::vector<Held> held_;  // each a proper ancestor of the next
  uint64_t generation_ = 0;
};

thread_local Chain t_chain;

// `dir` with its trailing separators taken off, the root kept as "/".
std::string_view Trimmed(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir;
}

// The part of `path` below `ancestor` when `ancestor` is a proper ancestor of it, else empty.
std::string_view Below(std::string_view ancestor, std::string_view path) {
  if (path.size() <= ancestor.size() || path.compare(0, ancestor.size(), ancestor) != 0) return {};
  if (ancestor == "/") return path.substr(1);
  if (path[ancestor.size()] != '/') return {};
  return path.substr(ancestor.size() + 1);
}

// The identity the held directory's listing gave the first name of `rest`, if it showed one.
const DirId* ListedIdOf(const Held& held, std::string_view rest) {
  const std::string_view first = rest.substr(0, rest.find('/'));
  const auto it =
      std::lower_bound(held.listed.begin(), held.listed.end(), first,
                       [](const ListedDir& d, std::string_view n) { return d.name < n; });
  return it != held.listed.end() && it->name == first ? &it->id : nullptr;
}

}  // namespace

OpenedDir::~OpenedDir() {
  if (owned_ && fd_ >= 0) close(fd_);
}

OpenedDir OpenDirForListing(const std::string& hostDir) {
  const std::string_view path = Trimmed(hostDir);
  if (path.empty() || path.front() != '/') {
    // A relative path (no working directory could be had) is left to the host, as written.
    const int fd = open(hostDir.c_str(), kOpenFlags | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? OpenedDir::Failed(errno) : OpenedDir(fd, true);
  }
  std::vector<Held>& held = t_chain.Current();
  // The nearest held ancestor; everything held below it leads elsewhere.
  size_t keep = held.size();
  std::string_view rest;
  while (keep > 0 && (rest = Below(held[keep - 1].path, path)).empty()) --keep;
  t_chain.DropFrom(keep);
  const int fd = keep > 0
                     ? OpenBelow(held.back().fd, rest, kOpenFlags, ListedIdOf(held.back(), rest))
                     : OpenDirectory(path, kOpenFlags, OpenFor::kSearch);
  if (fd < 0) return OpenedDir::Failed(errno);
  if (held.size() >= kMaxHeld) return OpenedDir(fd, true);
  held.push_back(Held{std::string(path), fd});
  return OpenedDir(fd, false);
}

void OpenedDir::NoteListedDirs(std::vector<ListedDir> dirs) const {
  if (owned_ || fd_ < 0) return;
  Held* held = t_chain.Newest(fd_);
  if (!held) return;
  std::sort(dirs.begin(), dirs.end(),
            [](const ListedDir& a, const ListedDir& b) { return a.name < b.name; });
  held->listed = std::move(dirs);
}

size_t HeldDirCount() { return t_chain.Current().size(); }

}  // namespace plat::kernel
