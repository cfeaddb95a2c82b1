// Shared state: each thread's most recent listing is a thread_local weak reference that only
// that thread touches; the listing itself is immutable once its search has it, and lives as
// long as the search (the reference counts are atomic, so another thread may close the search).
// The file-system generation is one atomic counter.
#include "kernel/recent_listing.h"

#include <algorithm>
#include <atomic>

#include "kernel/dir_listing.h"
#include "kernel/names.h"
#include "kernel/paths.h"

namespace plat::kernel {
namespace {

thread_local std::weak_ptr<const Listing> t_recent;
// The entry after the one the thread last found in its recent listing: a scan asks for its
// entries in listing order, so the next question is mostly answered there, without a search.
thread_local size_t t_recentNext = 0;

std::atomic<uint64_t> g_fsGeneration{0};

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// The entry of `listing` whose kernel name is `name`: the one after the last found when it is
// that one, else found by its place (the dot entries lead, the rest are in listing order, a total
// order, so a name is found by bisection).
const FindEntry* EntryNamed(const Listing& listing, std::string_view name) {
  const FoundEntries& found = listing.found;
  const auto begin = found.entries.begin();
  const auto end = found.entries.end();
  auto it = begin;
  if (t_recentNext < found.entries.size() && found.NameOf(begin[t_recentNext]) == name) {
    it += static_cast<ptrdiff_t>(t_recentNext);
  } else {
    for (; it != end && IsDotName(found.NameOf(*it)); ++it) {
      if (found.NameOf(*it) == name) break;
    }
    if (it == end || found.NameOf(*it) != name) {
      it = std::lower_bound(it, end, name, [&found](const FindEntry& e, std::string_view n) {
        return ListedBefore(found.NameOf(e), n);
      });
      if (it == end || found.NameOf(*it) != name) return nullptr;
    }
  }
  t_recentNext = static_cast<size_t>(it - begin) + 1;
  return &*it;
}

}  // namespace

void RememberListing(const std::shared_ptr<const Listing>& listing) {
  t_recent = listing;
  t_recentNext = 0;
}

bool ListedMode(std::string_view hostPath, mode_t* mode) {
  const std::shared_ptr<const Listing> listing = t_recent.lock();
  if (!listing || listing->fsGeneration != FileSystemGeneration()) return false;
  const size_t slash = hostPath.rfind('/');
  const size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
  if (hostPath.substr(0, nameAt) != listing->hostDir) return false;
  const std::string_view name = hostPath.substr(nameAt);
  // Only a name that is its own kernel name can be looked up by it; the others are left to
  // the file system, which tells such names apart.
  if (name.empty() || !IsOwnKernelName(name)) return false;
  const FindEntry* e = EntryNamed(*listing, name);
  if (e == nullptr || e->mode == 0) return false;  // not listed, or listed without stat data
  *mode = e->mode;
  return true;
}

bool ListedModeOfKernelPath(std::string_view kernelPath, mode_t* mode) {
  const std::shared_ptr<const Listing> listing = t_recent.lock();
  if (!listing || listing->kernelDir.empty()) return false;
  if (listing->fsGeneration != FileSystemGeneration()) return false;
  const std::string_view dir = listing->kernelDir;
  if (kernelPath.size() <= dir.size() || !kernelPath.starts_with(dir)) return false;
  const std::string_view name = kernelPath.substr(dir.size());
  // A name with a separator in it lies further down; the listing holds none of it.
  for (const char c : name) {
    if (IsKernelSeparator(c)) return false;
  }
  const FindEntry* e = EntryNamed(*listing, name);
  if (e == nullptr || e->mode == 0) return false;
  *mode = e->mode;
  return true;
}

void NoteFileSystemChange() { g_fsGeneration.fetch_add(1, std::memory_order_acq_rel); }

uint64_t FileSystemGeneration() { return g_fsGeneration.load(std::memory_order_acquire); }

}  // namespace plat::kernel
