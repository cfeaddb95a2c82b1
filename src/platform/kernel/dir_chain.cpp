// Shared state: each thread's chain is a thread_local that only that thread touches; it closes
// its descriptors when the thread ends. The file-system generation it compares is an atomic.
#include "kernel/dir_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "kernel/recent_listing.h"

namespace plat::kernel {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK;  // O_DIRECTORY and O_CLOEXEC come with it

// More than the deepest chain a 260-character path can hold below a short tree path; deeper
// directories are held without a descriptor (their listings only) and opened relative to the
// deepest one held with one.
constexpr size_t kMaxHeld = 64;

struct Held {
  std::string path;  // absolute, without a trailing "/" ("/" for the root)
  int fd;            // -1 beyond kMaxHeld
  DirId id;
  bool complete = false;  // its listing showed every subdirectory
  ListedDirs listed;      // the subdirectories its listing showed, sorted by name
};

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

std::string Joined(std::string_view dir, std::string_view rest) {
  std::string out(dir);
  if (rest.empty()) return out;
  if (out != "/") out.push_back('/');
  out.append(rest);
  return out;
}

class Chain {
 public:
  ~Chain() { DropFrom(0); }

  // The chain as it may be used now: after a platform move, only the held directories that
  // their paths still lead to.
  std::vector<Held>& Current() {
    const uint64_t now = FileSystemGeneration();
    if (now != generation_) {
      Revalidate();
      generation_ = now;
    }
    return held_;
  }

  Held* Newest() { return held_.empty() ? nullptr : &held_.back(); }

  // Closes the descriptors from index `first` on.
  void DropFrom(size_t first) {
    while (held_.size() > first) {
      if (held_.back().fd >= 0) close(held_.back().fd);
      held_.pop_back();
    }
  }

  // Opens the directory `rest` below the held directory `ancestor` (the nearest one held above
  // it), from the nearest one at or above it that has a descriptor. A name in a held directory
  // whose listing was complete is opened with O_NOFOLLOW (and must be the directory listed, if
  // listed); any other name as the host resolves it.
  int OpenBelowHeld(size_t ancestor, std::string_view rest, int flags, bool* followed) const {
    size_t from = ancestor;
    while (held_[from].fd < 0) --from;  // the first kMaxHeld have one
    const std::string path = Joined(held_[ancestor].path, rest);
    const std::string_view walked = Below(held_[from].path, path);
    const WalkRule rule = [&](std::string_view parent, std::string_view name) {
      const std::string dir = Joined(held_[from].path, parent);
      for (size_t i = from; i <= ancestor; ++i) {
        if (held_[i].path != dir) continue;
        if (!held_[i].complete) break;
        const ListedDirs& l = held_[i].listed;
        const auto it = std::lower_bound(
            l.dirs.begin(), l.dirs.end(), name,
            [&l](const ListedDirs::Dir& d, std::string_view n) { return l.NameOf(d) < n; });
        return WalkStep{false, it != l.dirs.end() && l.NameOf(*it) == name ? &it->id : nullptr};
      }
      return WalkStep{true, nullptr};
    };
    return OpenBelow(held_[from].fd, walked, flags, rule, followed);
  }

  void Push(Held h) { held_.push_back(std::move(h)); }
  size_t Descriptors() const {
    return static_cast<size_t>(
        std::count_if(held_.begin(), held_.end(), [](const Held& h) { return h.fd >= 0; }));
  }

 private:
  // Keeps the held directories from the first on as long as their paths, opened as they were
  // opened, still lead to them; drops the rest.
  void Revalidate() {
    for (size_t i = 0; i < held_.size(); ++i) {
      const int fd =
          i == 0 ? open(held_[0].path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                 : OpenBelowHeld(i - 1, Below(held_[i - 1].path, held_[i].path), O_PATH, nullptr);
      struct stat st {};
      const bool same = fd >= 0 && fstat(fd, &st) == 0 && IdOf(st) == held_[i].id;
      if (fd >= 0) close(fd);
      if (!same) {
        DropFrom(i);
        return;
      }
    }
  }

  std::vector<Held> held_;  // each a proper ancestor of the next
  uint64_t generation_ = 0;
};

thread_local Chain t_chain;

}  // namespace

OpenedDir::~OpenedDir() {
  if (owned_ && fd_ >= 0) close(fd_);
}

OpenedDir OpenDirForListing(const std::string& hostDir) {
  const std::string_view path = Trimmed(hostDir);
  if (path.empty() || path.front() != '/') {
    // A relative path (no working directory could be had) is left to the host, as written.
    const int fd = open(hostDir.c_str(), kOpenFlags | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? OpenedDir::Failed(errno) : OpenedDir(fd, true, false);
  }
  std::vector<Held>& held = t_chain.Current();
  // The nearest held ancestor; everything held below it leads elsewhere.
  size_t keep = held.size();
  std::string_view rest;
  while (keep > 0 && (rest = Below(held[keep - 1].path, path)).empty()) --keep;
  t_chain.DropFrom(keep);
  bool followed = true;
  const int fd = keep > 0 ? t_chain.OpenBelowHeld(keep - 1, rest, kOpenFlags, &followed)
                          : open(std::string(path).c_str(), kOpenFlags | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OpenedDir::Failed(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return OpenedDir::Failed(err);
  }
  // Reached as the host resolves a path: a place the program chose to look.
  if (followed) NoteListingRoot(path, IdOf(st));
  const bool withFd = t_chain.Descriptors() < kMaxHeld;
  t_chain.Push(Held{std::string(path), withFd ? fd : -1, IdOf(st)});
  return OpenedDir(fd, !withFd, true);
}

void OpenedDir::NoteListedDirs(ListedDirs dirs, bool complete) const {
  if (!inChain_) return;
  Held* held = t_chain.Newest();
  if (!held) return;
  std::sort(dirs.dirs.begin(), dirs.dirs.end(),
            [&dirs](const ListedDirs::Dir& a, const ListedDirs::Dir& b) {
              return dirs.NameOf(a) < dirs.NameOf(b);
            });
  held->listed = std::move(dirs);
  held->complete = complete;
}

size_t HeldDirCount() {
  t_chain.Current();
  return t_chain.Descriptors();
}

}  // namespace plat::kernel
