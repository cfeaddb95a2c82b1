// Reading one directory whole for DosFindFirst: the entries that match a pattern and an
// attribute filter, "." and ".." first (the root has neither), then the others in a stable
// order. Entries are never followed or opened: a symbolic link is an entry of its own, and
// FIFOs, sockets and devices are only stat'ed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kernel/find_entry.h"
#include "pmapi.h"

namespace plat::kernel {

// Whether an entry with these attributes passes DosFindFirst's flAttribute: entries without
// directory, hidden or system bits always pass; each of those bits must be allowed (by the bit
// itself or its MUST_HAVE_ form), and every MUST_HAVE_ bit must be present.
bool PassesAttributeFilter(ULONG entryAttr, ULONG flAttribute);

// The listing order: case-insensitive (ASCII letters folded to lower case), then by bytes.
bool ListedBefore(std::string_view a, std::string_view b);

// Reads `hostDir`. ERROR_PATH_NOT_FOUND when it does not exist or is no directory,
// ERROR_ACCESS_DENIED when it may not be read. An empty result is NO_ERROR. *out is reused:
// what it held is dropped, its room kept.
APIRET ReadDirectory(const std::string& hostDir, std::string_view pattern, ULONG flAttribute,
                     FoundEntries* out);

}  // namespace plat::kernel
