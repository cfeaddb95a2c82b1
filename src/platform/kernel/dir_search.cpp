// DosFindFirst, DosFindNext, DosFindClose. A search reads its directory whole when it starts
// and then hands out the entries in order, as many per call as the caller asks for and as fit
// the caller's buffer.
//
// Handles: HDIR_SYSTEM is each thread's own search, held in a thread_local that only that
// thread touches (so two threads never collide, and it goes away with the thread). Handles made
// with HDIR_CREATE live in one table for the whole process, SearchState().
//
// A search's listing is immutable once read; the search shares it with the file-icon lookup of
// the thread that started it (kernel/recent_listing.h), which forgets it when the search goes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/guarded.h"
#include "kernel/dir_listing.h"
#include "kernel/errors.h"
#include "kernel/find_entry.h"
#include "kernel/paths.h"
#include "kernel/recent_listing.h"
#include "pmapi.h"

namespace plat::kernel {
namespace {

struct Search {
  std::shared_ptr<const Listing> listing;
  size_t next = 0;  // the first entry not yet delivered
};

struct SearchTable {
  std::map<HDIR, std::unique_ptr<Search>> searches;
  HDIR nextHandle = 0x100;
};

Guarded<SearchTable>& SearchState() { return NeverDestroyed<Guarded<SearchTable>>(); }

thread_local std::unique_ptr<Search> t_systemSearch;

// Copies the next entries into the caller's buffer, linking them through oNextEntryOffset.
APIRET Deliver(Search& s, PVOID buf, ULONG cbBuf, PULONG pcFileNames) {
  const ULONG wanted = *pcFileNames;
  *pcFileNames = 0;
  const FoundEntries& found = s.listing->found;
  const std::vector<FindEntry>& entries = found.entries;
  if (s.next >= entries.size()) return ERROR_NO_MORE_FILES;
  auto* out = static_cast<char*>(buf);
  size_t used = 0;
  char* previous = nullptr;
  ULONG delivered = 0;
  while (delivered < wanted && s.next < entries.size()) {
    const FindEntry& e = entries[s.next];
    const std::string_view name = found.NameOf(e);
    const size_t size = PackedSize(name);
    if (size > cbBuf - used) break;
    PackEntry(e, name, out + used);
    if (previous) SetNextOffset(previous, static_cast<ULONG>(out + used - previous));
    previous = out + used;
    used += size;
    ++delivered;
    ++s.next;
  }
  if (delivered == 0) return ERROR_BUFFER_OVERFLOW;
  *pcFileNames = delivered;
  return NO_ERROR;
}

// Reads the listing that a search path names: its directory and its last component.
APIRET StartSearch(PCSZ pszFileSpec, ULONG flAttribute, Search* s) {
  std::string_view rest;
  bool hadDrive = false;
  if (APIRET rc = SplitDrive(pszFileSpec, &rest, &hadDrive); rc != NO_ERROR) return rc;
  size_t cut = rest.size();
  while (cut > 0 && !IsKernelSeparator(rest[cut - 1])) --cut;
  const std::string_view pattern = rest.substr(cut);
  // "C:" alone names the root; "C:name" names name in the working directory.
  auto listing = std::make_shared<Listing>();
  if (hadDrive && rest.empty()) {
    listing->hostDir.assign(1, '/');
  } else if (APIRET rc = HostPathFromRest(rest.substr(0, cut), &listing->hostDir); rc != NO_ERROR) {
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
  }
  listing->fsGeneration = FileSystemGeneration();
  // An absolute directory: a drive's root or a path from it (a relative one would follow the
  // working directory).
  if (cut > 0 && IsKernelSeparator(rest.front())) {
    listing->kernelDir.assign(pszFileSpec, (rest.data() - pszFileSpec) + cut);
  }
  if (APIRET rc = ReadDirectory(listing->hostDir, pattern, flAttribute, &listing->found);
      rc != NO_ERROR) {
    return rc;
  }
  s->listing = std::move(listing);
  return s->listing->found.entries.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

// Installs a started search under the handle the caller asked for.
void Install(HDIR requested, std::unique_ptr<Search> s, PHDIR phdir) {
  if (requested == HDIR_SYSTEM) {
    t_systemSearch = std::move(s);
    return;
  }
  auto t = SearchState().Lock();
  HDIR h = requested;
  if (h == HDIR_CREATE) {
    do {
      h = t->nextHandle++;
      if (t->nextHandle == HDIR_CREATE) t->nextHandle = 0x100;
    } while (t->searches.count(h) != 0);
  }
  t->searches[h] = std::move(s);
  *phdir = h;
}

// Closes what a handle given to DosFindFirst held: the thread's system search, or an open
// handle that the call reuses. False for a handle that is neither.
bool ReleaseForReuse(HDIR h) {
  if (h == HDIR_SYSTEM) {
    t_systemSearch.reset();
    return true;
  }
  if (h == HDIR_CREATE) return true;
  return SearchState().Lock()->searches.erase(h) != 0;
}

}  // namespace
}  // namespace plat::kernel

using namespace plat::kernel;

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosFindFirst", ERROR_PATH_NOT_FOUND, &rc)) return rc;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0) {
    return ERROR_INVALID_PARAMETER;
  }
  const HDIR requested = *phdir;
  if (!ReleaseForReuse(requested)) return ERROR_INVALID_HANDLE;

  auto search = std::make_unique<Search>();
  if (rc = StartSearch(pszFileSpec, flAttribute, search.get()); rc != NO_ERROR) {
    *pcFileNames = 0;
    return rc;
  }
  if (rc = Deliver(*search, pfindbuf, cbBuf, pcFileNames); rc != NO_ERROR) return rc;
  RememberListing(search->listing);
  Install(requested, std::move(search), phdir);
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosFindNext", ERROR_NO_MORE_FILES, &rc)) return rc;
  if (!pfindbuf || !pcFilenames || *pcFilenames == 0) return ERROR_INVALID_PARAMETER;
  if (hDir == HDIR_SYSTEM) {
    if (!t_systemSearch) return ERROR_INVALID_HANDLE;
    return Deliver(*t_systemSearch, pfindbuf, cbfindbuf, pcFilenames);
  }
  auto t = SearchState().Lock();
  auto it = t->searches.find(hDir);
  if (it == t->searches.end()) return ERROR_INVALID_HANDLE;
  return Deliver(*it->second, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir) {
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosFindClose", ERROR_INVALID_HANDLE, &rc)) return rc;
  if (hDir == HDIR_SYSTEM) {
    if (!t_systemSearch) return ERROR_INVALID_HANDLE;
    t_systemSearch.reset();
    return NO_ERROR;
  }
  return SearchState().Lock()->searches.erase(hDir) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}
