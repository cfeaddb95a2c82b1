// One frame of the details view, scrolled to the middle, for 1,000 and for 1,000,000 records:
// drawing costs what is visible, so both should take the same time within noise.
#include <benchmark/benchmark.h>

#include "container_bench_util.h"
#include "controls/container.h"

namespace {

void BM_DetailsFrame(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  cnr_bench::LocalUi ui(120, 40);
  const HWND cnr = ui.Container(WS_VISIBLE | CCS_MINIRECORDCORE, 120, 40);
  static char titles[5][12] = {"Icon", "File Name", "File Size", "Date", "Time"};
  const ULONG flData[5] = {CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_CENTER,
                           CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT,
                           CFA_ULONG | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT,
                           CFA_DATE | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_RIGHT,
                           CFA_TIME | CFA_HORZSEPARATOR | CFA_RIGHT};
  const ULONG offs[5] = {offsetof(MINIRECORDCORE, hptrIcon), offsetof(MINIRECORDCORE, pszIcon),
                         offsetof(cnr_bench::Entry, cbFile), offsetof(cnr_bench::Entry, date),
                         offsetof(cnr_bench::Entry, time)};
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
  ci.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES | CA_CONTAINERTITLE | CA_TITLESEPARATOR;
  static char title[] = "Detail view - C:\\BENCH";
  ci.pszCnrTitle = title;
  WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci),
             MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR | CMA_FLWINDOWATTR | CMA_CNRTITLE));
  std::mt19937 rng(3);
  cnr_bench::AddRecords(cnr, count, rng);
  WinUpdateWindow(cnr);  // the row index is built once, as by the first frame
  plat::cnr::Data(cnr)->top = static_cast<int>(count / 2);
  for (auto _ : state) {
    WinInvalidateRect(cnr, nullptr, FALSE);
    WinUpdateWindow(cnr);
  }
  state.SetLabel(std::to_string(count) + " records");
  WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
  WinDestroyWindow(cnr);
}
BENCHMARK(BM_DetailsFrame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
