// A directory listing as a search holds it, and the calling thread's most recent one, which the
// file-icon lookup asks before it goes to the file system: a scan asks the icon of every entry
// it has just listed, and the listing already knows what each one is, so the lookup needs no
// second lstat of a long path per entry.
//
// A listing answers only while its search is open (closing the search, from any thread, or the
// thread's next search forgets it), only on the thread that read it, only for an entry it holds,
// and only until the platform next changes the file system itself (DosMove). In that window it
// answers what the search saw, the same moment the entry's attributes, size and dates describe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/find_entry.h"

namespace plat::kernel {

struct Listing {
  std::string hostDir;  // the directory as the search translated it, "/" at the end
  // The search path's text up to its last separator, when it is absolute ("C:\dir\", "\dir\",
  // "/dir/"): the same text names the same directory while the file system is as it was, so a
  // path beginning with it is looked up without translating the directory again. Else empty.
  std::string kernelDir;
  FoundEntries found;         // "." and ".." first (when listed), then in listing order
  uint64_t fsGeneration = 0;  // FileSystemGeneration() before the directory was read
};

// Makes `listing` the calling thread's most recent one. Only a weak reference is kept: the
// listing is forgotten when the search that holds it lets it go.
void RememberListing(const std::shared_ptr<const Listing>& listing);

// The lstat st_mode of the entry at `hostPath` as the calling thread's most recent listing saw
// it; false when that listing cannot answer (see above), and the caller asks the file system.
bool ListedMode(std::string_view hostPath, mode_t* mode);

// The same for a kernel path (as WinLoadFileIcon is given it) whose directory is written as the
// listing's search wrote it (Listing::kernelDir): the name is looked up as the kernel name the
// listing holds, nothing of the path is translated. False when the path's directory is written
// otherwise, or the listing cannot answer; the caller then translates the path (ListedMode).
bool ListedModeOfKernelPath(std::string_view kernelPath, mode_t* mode);

// Called after every change the platform makes to the file system, so that no listing read
// before it answers afterwards.
void NoteFileSystemChange();
uint64_t FileSystemGeneration();

}  // namespace plat::kernel
