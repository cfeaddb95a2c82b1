// Shared by the container benchmarks: a record shaped like the program's directory entry, a
// headless desktop, a container made on the calling thread, and the five views set up as the
// program sets them up, with keys sent to the container directly.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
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

// The views the program offers, each as its window shows it.
struct ViewCase {
  const char* name;
  ULONG flWindowAttr;
};
inline constexpr ViewCase kViews[] = {
    {"icon", CV_ICON | CA_CONTAINERTITLE | CA_TITLESEPARATOR},
    {"name", CV_NAME | CV_FLOW | CA_CONTAINERTITLE | CA_TITLESEPARATOR},
    {"text", CV_TEXT | CV_FLOW | CA_CONTAINERTITLE | CA_TITLESEPARATOR},
    {"tree", CV_TREE | CV_ICON | CA_TREELINE | CA_CONTAINERTITLE | CA_TITLESEPARATOR},
    {"details", CV_DETAIL | CA_DETAILSVIEWTITLES | CA_CONTAINERTITLE | CA_TITLESEPARATOR},
};

// The details view's five columns (icon, name, size, date, time), the split bar after the name.
inline void AddDetailColumns(HWND cnr) {
  static char titles[5][12] = {"Icon", "File Name", "File Size", "Date", "Time"};
  const ULONG flData[5] = {CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_CENTER,
                           CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT,
                           CFA_ULONG | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT,
                           CFA_DATE | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT,
                           CFA_TIME | CFA_HORZSEPARATOR | CFA_RIGHT};
  const ULONG offs[5] = {offsetof(MINIRECORDCORE, hptrIcon), offsetof(MINIRECORDCORE, pszIcon),
                         offsetof(Entry, cbFile), offsetof(Entry, date), offsetof(Entry, time)};
  auto* f = static_cast<PFIELDINFO>(
      PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(5), MPVOID)));
  PFIELDINFO first = f, name = nullptr;
  for (int i = 0; i < 5; ++i, f = f->pNextFieldInfo) {
    f->flData = flData[i];
    f->flTitle = CFA_FITITLEREADONLY | CFA_CENTER;
    f->pTitleData = titles[i];
    f->offStruct = offs[i];
    if (i == 1) name = f;
  }
  FIELDINFOINSERT fii{sizeof(FIELDINFOINSERT), reinterpret_cast<PFIELDINFO>(CMA_FIRST), TRUE, 5};
  WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii));
  CNRINFO ci{};
  ci.cb = sizeof ci;
  ci.pFieldInfoLast = name;
  ci.xVertSplitbar = 150;
  WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
}

inline void SetView(HWND cnr, ULONG flWindowAttr) {
  static char title[] = "View - C:\\BENCH";
  CNRINFO ci{};
  ci.cb = sizeof ci;
  ci.flWindowAttr = flWindowAttr;
  ci.pszCnrTitle = title;
  WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR | CMA_CNRTITLE));
}

// A key as the container gets it from the focus.
inline void SendKey(HWND cnr, USHORT vk) {
  WinSendMsg(cnr, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, vk), MPVOID);
}

// A visible container of the given size filled with `count` records and the details view's
// columns, for the benchmarks that go through the views. One at a time: filling a million
// records takes about a second, and a second window on the desktop would make the frames of
// the first dearer (the desktop composes both).
struct FilledContainer {
  explicit FilledContainer(size_t n) : count(n) {
    cnr = ui.Container(WS_VISIBLE | CCS_MINIRECORDCORE | CCS_EXTENDSEL, 120, 40);
    AddDetailColumns(cnr);
    std::mt19937 rng(3);
    AddRecords(cnr, count, rng);
  }
  ~FilledContainer() {
    WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
    WinDestroyWindow(cnr);
  }
  static HWND For(size_t n) {
    static std::unique_ptr<FilledContainer> current;
    if (!current || current->count != n) {
      current.reset();
      current = std::make_unique<FilledContainer>(n);
    }
    return current->cnr;
  }
  size_t count;
  LocalUi ui{120, 40};
  HWND cnr = NULLHANDLE;
};

// The filled container of `count` records in view number `view` of kViews, drawn once (which
// builds the view's indexes, as its first frame does); *label names both.
inline HWND InView(int64_t view, int64_t count, std::string* label) {
  const ViewCase& v = kViews[view];
  const HWND cnr = FilledContainer::For(static_cast<size_t>(count));
  SetView(cnr, v.flWindowAttr);
  WinUpdateWindow(cnr);
  *label = std::string(v.name) + ", " + std::to_string(count) + " records";
  return cnr;
}

}  // namespace cnr_bench
