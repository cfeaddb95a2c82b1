// One entry of a directory listing, as DosFindFirst/DosFindNext deliver it, and how it is made
// from the host's stat data and laid out in the caller's buffer.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "pmapi.h"

namespace plat::kernel {

// The name of an entry is kept in its listing's text of names (FoundEntries), so that an entry
// costs the listing no allocation of its own.
struct FindEntry {
  uint32_t nameAt = 0;    // where the kernel name (host backslashes as the stand-in) begins
  uint32_t nameSize = 0;  // its bytes, at most 255
  FDATE dateCreation{}, dateAccess{}, dateWrite{};
  FTIME timeCreation{}, timeAccess{}, timeWrite{};
  ULONG cbFile = 0;
  ULONG cbFileAlloc = 0;
  ULONG attrFile = 0;
  mode_t mode = 0;  // lstat's st_mode, 0 when the entry could not be stat'ed
};

// The longest name an entry can carry: cchName is one byte.
constexpr size_t kMaxEntryName = 255;

// A 64-bit size as a 32-bit field: values that do not fit give 4294967295, never a wrapped one.
ULONG SaturateSize(uint64_t size);

// A host time as the 16-bit date and time of a directory entry, in local time. Times before
// 1980-01-01 00:00:00 give that moment; times after 2107-12-31 23:59:59 give 2107-12-31
// 23:59:58. Seconds are kept in two-second units (an odd second rounds down).
void ToFileDateTime(time_t t, FDATE* date, FTIME* time);

// The attribute bits of an entry: FILE_DIRECTORY for a directory (a link to one is no
// directory), FILE_READONLY when the owner's write bit is clear. Nothing is hidden or system.
ULONG AttributesOf(const struct stat& st);

// ToFileDateTime with a memory of its last two answers (an entry's write and access times): the
// entries of one directory mostly share their times to the second, and the conversion to local
// time is the dearest part of an entry. One per listing (the time zone is taken as fixed while
// it is read).
class FileTimes {
 public:
  void Convert(time_t t, FDATE* date, FTIME* time);

 private:
  struct Known {
    bool valid = false;
    time_t t = 0;
    FDATE date{};
    FTIME time{};
  };
  Known known_[2];
  int older_ = 0;  // the slot a new time replaces
};

// The entries of one listing and their names, all in one text: a listing allocates as its
// vector and its text grow, never once per entry.
struct FoundEntries {
  std::vector<FindEntry> entries;
  std::string names;

  std::string_view NameOf(const FindEntry& e) const {
    return std::string_view(names).substr(e.nameAt, e.nameSize);
  }
};

// A complete entry from lstat data, its name not yet set. Directories report a size of 0.
FindEntry EntryFromStat(const struct stat& st, FileTimes* times);

// An entry for a name whose stat data cannot be had (a directory readable but not searchable):
// its kind from the directory listing, every other field as for an empty entry of 1980.
FindEntry EntryWithoutStat(bool isDirectory);

// Bytes an entry named `name` takes in a result buffer: the fixed part, the name and its
// terminator.
size_t PackedSize(std::string_view name);

// Writes the entry named `name` at `dst` (PackedSize bytes) with oNextEntryOffset 0.
void PackEntry(const FindEntry& e, std::string_view name, void* dst);

// Sets the oNextEntryOffset of the entry written at `entry`.
void SetNextOffset(void* entry, ULONG offset);

}  // namespace plat::kernel
