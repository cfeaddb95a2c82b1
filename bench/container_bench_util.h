// Shared by the container benchmarks: a record shaped like the program's directory entry, a
// headless desktop, and a container made on the calling thread.
#pragma once

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "pmapi.h"
#include "talvero.h"
#include "test_desktop.h"

namespace cnr_bench {

// The program's own directory entry record.
using Entry = CNRITEM;
constexpr ULONG kExtra = sizeof(Entry) - sizeof(MINIRECORDCORE);

// Bytes of the heap in use (for the memory per record).
inline size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;  // small blocks and the large ones the heap maps on its own
}

// A name of 8 to 20 random letters and digits.
inline void RandomName(std::mt19937& rng, UCHAR* out) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-";
  const int len = 8 + static_cast<int>(rng() % 13);
  for (int i = 0; i < len; ++i) out[i] = static_cast<UCHAR>(kChars[rng() % (sizeof kChars - 1)]);
  out[len] = 0;
}

// Fills a chain of records: names, sizes, dates and times, positions.
inline void Fill(Entry* e, std::mt19937& rng, LONG* pos) {
  for (; e; e = reinterpret_cast<Entry*>(e->rc.preccNextRecord)) {
    RandomName(rng, e->szFileName);
    e->rc.pszIcon = reinterpret_cast<PSZ>(e->szFileName);
    e->cbFile = rng() % 100000;
    e->date = CDATE{static_cast<UCHAR>(1 + rng() % 28), static_cast<UCHAR>(1 + rng() % 12),
                    static_cast<USHORT>(1980 + rng() % 40)};
    e->time = CTIME{static_cast<UCHAR>(rng() % 24), static_cast<UCHAR>(rng() % 60),
                    static_cast<UCHAR>(2 * (rng() % 30)), 0};
    e->iDirPosition = ++*pos;
  }
}

// Allocates and appends `count` records at the top level, in batches as the scan makes them.
inline bool AddRecords(HWND cnr, size_t count, std::mt19937& rng, size_t batch = 100) {
  LONG pos = 0;
  for (size_t done = 0; done < count;) {
    const ULONG n = static_cast<ULONG>(std::min(batch, count - done));
    auto* first = static_cast<Entry*>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(n))));
    if (!first) return false;
    Fill(first, rng, &pos);
    RECORDINSERT ri{
        sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, n};
    if (!WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri))) return false;
    done += n;
  }
  return true;
}

// A thread that is the user-interface thread of a headless desktop for the benchmark's life.
struct LocalUi {
  explicit LocalUi(int cols = 120, int rows = 40) : desk(cols, rows) {
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
  }
  ~LocalUi() {
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }
  HWND Container(ULONG style, int cols, int rows) {
    return WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "", style, 0, 0, cols * 8, rows * 16,
                           NULLHANDLE, HWND_TOP, 30, nullptr, nullptr);
  }
  plat::testing::TestDesktop desk;
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
};

}  // namespace cnr_bench
