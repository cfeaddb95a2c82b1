/*
 * Turns a host stat result into a directory entry and packs entries into the caller's buffer as
 * FILEFINDBUF3 records. EntryFromStat fills a FindEntry, with its times converted through the
 * small cache in FileTimes. For delivery, PackedSize gives the room a record needs, PackEntry
 * writes it and SetNextOffset links it to the one after. PackEntry checks no bounds, so the caller
 * must compare PackedSize with the room left first.
 */
#include "kernel/find_entry.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plat::kernel {
namespace {

constexpr int kFirstYear = 1980;
// The year is stored as an offset from 1980, and 127 is the most its seven bits hold.
constexpr int kLastYear = 1980 + 127;

void SetDate(FDATE* d, int year, int month, int day) {
  d->year = static_cast<USHORT>(year - kFirstYear);
  d->month = static_cast<USHORT>(month);
  d->day = static_cast<USHORT>(day);
}

void SetTime(FTIME* t, int hours, int minutes, int seconds) {
  t->hours = static_cast<USHORT>(hours);
  t->minutes = static_cast<USHORT>(minutes);
  // Seconds are stored in steps of two. A leap second (60) counts as 59 and gives 29, which reads
  // back as 58 rather than 60.
  t->twosecs = static_cast<USHORT>(std::min(seconds, 59) / 2);
}

void Earliest(FDATE* d, FTIME* t) {
  SetDate(d, kFirstYear, 1, 1);
  SetTime(t, 0, 0, 0);
}

void Latest(FDATE* d, FTIME* t) {
  SetDate(d, kLastYear, 12, 31);
  SetTime(t, 23, 59, 58);
}

}  // namespace

// Caps instead of wrapping: with a 32-bit ULONG, a 5 GiB file would otherwise show as 1 GiB.
ULONG SaturateSize(uint64_t size) {
  constexpr uint64_t kMax = std::numeric_limits<ULONG>::max();
  return static_cast<ULONG>(std::min(size, kMax));
}

// Gives local time. Years outside 1980 to 2107 become the nearest end of that range, so 1975 reads
// as 1 January 1980, midnight.
void ToFileDateTime(time_t t, FDATE* date, FTIME* time) {
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) {
    // Only times too far out for a broken-down year fail here.
    t < 0 ? Earliest(date, time) : Latest(date, time);
    return;
  }
  const long year = static_cast<long>(local.tm_year) + 1900;
  if (year < kFirstYear) {
    Earliest(date, time);
  } else if (year > kLastYear) {
    Latest(date, time);
  } else {
    SetDate(date, static_cast<int>(year), local.tm_mon + 1, local.tm_mday);
    SetTime(time, local.tm_hour, local.tm_min, local.tm_sec);
  }
}

ULONG AttributesOf(const struct stat& st) {
  ULONG attr = FILE_NORMAL;
  if (S_ISDIR(st.st_mode)) attr |= FILE_DIRECTORY;
  // A link's own mode bits say nothing about its target, so a link is never marked read-only. For
  // the rest only the owner's write bit counts, whoever runs the program.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) attr |= FILE_READONLY;
  return attr;
}

void FileTimes::Convert(time_t t, FDATE* date, FTIME* time) {
  for (const Known& k : known_) {
    if (k.valid && k.t == t) {
      *date = k.date;
      *time = k.time;
      return;
    }
  }
  // The two slots are overwritten in turn, whichever was used last: after times A and B, a new
  // time C replaces A.
  Known& k = known_[older_];
  older_ = 1 - older_;
  ToFileDateTime(t, &k.date, &k.time);
  k.t = t;
  k.valid = true;
  *date = k.date;
  *time = k.time;
}

FindEntry EntryFromStat(const struct stat& st, FileTimes* times) {
  FindEntry e;
  e.attrFile = AttributesOf(st);
  e.mode = st.st_mode;
  // A directory keeps the sizes FindEntry starts with. st_blocks counts units of 512 bytes, so 8
  // blocks give 4096.
  if (!S_ISDIR(st.st_mode)) {
    e.cbFile = SaturateSize(st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size));
    e.cbFileAlloc = SaturateSize(static_cast<uint64_t>(st.st_blocks < 0 ? 0 : st.st_blocks) * 512);
  }
  // The host keeps no creation time that lstat reports; the last write stands in for it.
  times->Convert(st.st_mtime, &e.dateWrite, &e.timeWrite);
  times->Convert(st.st_atime, &e.dateAccess, &e.timeAccess);
  e.dateCreation = e.dateWrite;
  e.timeCreation = e.timeWrite;
  return e;
}

FindEntry EntryWithoutStat(bool isDirectory) {
  FindEntry e;
  e.attrFile = isDirectory ? FILE_DIRECTORY : FILE_NORMAL;
  Earliest(&e.dateWrite, &e.timeWrite);
  Earliest(&e.dateAccess, &e.timeAccess);
  Earliest(&e.dateCreation, &e.timeCreation);
  return e;
}

// Cuts the name at the same limit as PackEntry, so the two agree on the length; the 1 is for the
// closing NUL.
size_t PackedSize(std::string_view name) {
  return offsetof(FILEFINDBUF3, achName) + std::min(name.size(), kMaxEntryName) + 1;
}

void PackEntry(const FindEntry& e, std::string_view name, void* dst) {
  // The fixed part is built whole and copied, then the name behind it: no more bytes are
  // written than the entry takes.
  FILEFINDBUF3 b;
  // Clears the padding and oNextEntryOffset too. The offset stays 0, marking the last record,
  // until SetNextOffset links another behind it.
  std::memset(&b, 0, offsetof(FILEFINDBUF3, achName));
  b.fdateCreation = e.dateCreation;
  b.ftimeCreation = e.timeCreation;
  b.fdateLastAccess = e.dateAccess;
  b.ftimeLastAccess = e.timeAccess;
  b.fdateLastWrite = e.dateWrite;
  b.ftimeLastWrite = e.timeWrite;
  b.cbFile = e.cbFile;
  b.cbFileAlloc = e.cbFileAlloc;
  b.attrFile = e.attrFile;
  const size_t len = std::min(name.size(), kMaxEntryName);
  b.cchName = static_cast<UCHAR>(len);
  auto* out = static_cast<char*>(dst);
  std::memcpy(out, &b, offsetof(FILEFINDBUF3, achName));
  std::memcpy(out + offsetof(FILEFINDBUF3, achName), name.data(), len);
  out[offsetof(FILEFINDBUF3, achName) + len] = '\0';
}

// The offset counts from the start of this entry. Records are packed without rounding, so one may
// start at an odd address; memcpy avoids a misaligned write.
void SetNextOffset(void* entry, ULONG offset) {
  std::memcpy(static_cast<char*>(entry) + offsetof(FILEFINDBUF3, oNextEntryOffset), &offset,
              sizeof offset);
}

}  // namespace plat::kernel
