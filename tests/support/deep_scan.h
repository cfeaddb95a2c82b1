// The program's population scan reduced to what costs stack: one level is a frame of about 500
// bytes, the directory listed with HDIR_SYSTEM into a heap buffer, then the one subdirectory "a"
// read below it. The threads test runs it on a DosCreateThread stack as deep as a path allows;
// the kernel-stack benchmark measures its high-water mark. Header-only: the benchmark links no
// test support.
#pragma once

#include <cstdio>
#include <cstring>

#include "pmapi.h"

namespace test_support {

struct DeepScan {
  int deepest = 0;      // the deepest level listed (the top is 1)
  bool failed = false;  // a memory allocation failed, or a frame was overwritten
};

// Lists dir (at level depth) and, when it has a subdirectory "a", goes on below it.
__attribute__((noinline)) inline void ScanLevel(const char* dir, int depth, DeepScan* scan) {
  char search[CCHMAXPATH + 1];
  volatile char pad[240];  // the rest of a level's frame, checked on the way back
  pad[0] = static_cast<char>(depth);
  if (std::snprintf(search, sizeof search, "%s\\*.*", dir) >= static_cast<int>(sizeof search))
    return;
  scan->deepest = depth;
  PVOID buf = nullptr;
  if (DosAllocMem(&buf, 28600, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
    scan->failed = true;
    return;
  }
  HDIR h = HDIR_SYSTEM;
  ULONG count = 100;
  bool hasSub = false;
  APIRET rc = DosFindFirst(search, &h, FILE_DIRECTORY, buf, 28600, &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    auto* e = static_cast<const FILEFINDBUF3*>(buf);
    for (ULONG i = 0; i < count; ++i) {
      if (std::strcmp(e->achName, "a") == 0) hasSub = true;
      e = reinterpret_cast<const FILEFINDBUF3*>(reinterpret_cast<const char*>(e) +
                                                e->oNextEntryOffset);
    }
    rc = DosFindNext(h, buf, 28600, &count);
  }
  DosFindClose(h);
  if (hasSub) {
    std::snprintf(search, sizeof search, "%s\\a", dir);
    ScanLevel(search, depth + 1, scan);
  }
  DosFreeMem(buf);
  scan->failed |= pad[0] != static_cast<char>(depth);
}

}  // namespace test_support
