// What the user-interface thread spends on one directory's CM_INSERTRECORD, as a scan sends it
// (a batch of records at the end of a level, fInvalidateRecord set), against the container's
// record store doing the same insertion alone (`Store::Insert`, the bare store insert). Goal:
// serving within 1.2x of the store.
//
// BM_Serve: on the thread that owns the container, from the moment a send is taken off the
// queue to its reply: the core's dispatch (`core::Serve`: the window's procedure looked up, the
// serving scope, the reply rung into the sender's bell) and the container's handling. Below a
// parent that no view shows (a directory two levels down, the tree view's parent collapsed: the
// scan's case for all but its first directory) and at the top level (which every view shows).
// The bare store insert lists the new nodes in a list it keeps, as the container does, so neither
// pays an allocation. Each iteration times one serve and one bare store insert of an equal batch,
// interleaved, so
// their ratio comes from the same moments of the same run; the records are taken out again
// between iterations, outside the times.
//
// BM_RoundTrip: the whole WinSendMsg from another thread to the container's own thread, beside
// the same bare store insert made on the sending thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <random>
#include <vector>

#include "container_bench_util.h"
#include "controls/container/container_record.h"
#include "controls/container/container_store.h"
#include "core/core.h"

namespace {

using Clock = std::chrono::steady_clock;
using cnr_bench::Entry;
using cnr_bench::kExtra;

constexpr ULONG kTreeView =
    CV_TREE | CV_ICON | CA_TREELINE | CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLEREADONLY;

double Ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// The records of one batch as the scan allocates and fills them.
PRECORDCORE NewBatch(HWND cnr, ULONG n, std::mt19937& rng) {
  auto* first = static_cast<Entry*>(
      PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(n))));
  LONG pos = 0;
  if (first) cnr_bench::Fill(first, rng, &pos);
  return reinterpret_cast<PRECORDCORE>(first);
}

std::vector<PRECORDCORE> Chain(PRECORDCORE first) {
  std::vector<PRECORDCORE> out;
  for (PRECORDCORE r = first; r; r = r->preccNextRecord) out.push_back(r);
  return out;
}

RECORDINSERT ScanInsert(PRECORDCORE parent, ULONG n) {
  return RECORDINSERT{
      sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), parent, TRUE, CMA_TOP, n};
}

// Inserts one record below `parent` (nullptr: at the top level) and returns it.
PRECORDCORE AddOne(HWND cnr, PRECORDCORE parent, std::mt19937& rng) {
  PRECORDCORE r = NewBatch(cnr, 1, rng);
  RECORDINSERT ri = ScanInsert(parent, 1);
  WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
  return r;
}

// A window of the program's shape (tree view, a top-level directory and one below it, not
// expanded), and beside it a bare store holding the same two records' worth of nodes.
struct Scene {
  explicit Scene(HWND container) : cnr(container), store(plat::cnr::NewContainerId()) {
    cnr_bench::SetView(cnr, kTreeView);
    top = AddOne(cnr, nullptr, rng);
    below = AddOne(cnr, top, rng);
    ULONG err = 0;
    storeTop = plat::cnr::AllocRecords(kExtra, 1, true);
    store.Insert(storeTop, 1, plat::cnr::Store::kRoot, plat::cnr::Where::End, 0, &err);
    storeBelow = plat::cnr::AllocRecords(kExtra, 1, true);
    store.Insert(storeBelow, 1, store.NodeOf(storeTop), plat::cnr::Where::End, 0, &err);
  }
  ~Scene() {
    std::vector<plat::cnr::RecordHeader*> out;
    store.Clear(&out);
    for (auto* h : out) plat::cnr::Release(h, true);
    WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The bare store insert of a batch like the container's, timed; the records go again after.
  double StoreInsertNs(ULONG n, bool atTop) {
    PRECORDCORE first = plat::cnr::AllocRecords(kExtra, n, true);
    LONG pos = 0;
    cnr_bench::Fill(reinterpret_cast<Entry*>(first), rng, &pos);
    const uint32_t parent = atTop ? plat::cnr::Store::kRoot : store.NodeOf(storeBelow);
    ULONG err = 0;
    added.clear();
    const Clock::time_point t0 = Clock::now();
    const bool ok = store.Insert(first, n, parent, plat::cnr::Where::End, 0, &err, &added);
    const Clock::time_point t1 = Clock::now();
    std::vector<plat::cnr::RecordHeader*> out;
    for (PRECORDCORE r : Chain(first)) {
      if (ok) store.Remove(store.NodeOf(r), &out);
    }
    for (auto* h : out) plat::cnr::Release(h, true);
    return ok ? Ns(t1 - t0) : -1;
  }
  // Takes a batch out of the container again and frees it.
  void Remove(PRECORDCORE first) {
    std::vector<PRECORDCORE> recs = Chain(first);
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(recs.data()),
               MPFROM2SHORT(static_cast<USHORT>(recs.size()), CMA_FREE));
  }

  HWND cnr;
  std::mt19937 rng{7};
  PRECORDCORE top = nullptr;
  PRECORDCORE below = nullptr;
  plat::cnr::Store store;
  PRECORDCORE storeTop = nullptr;
  PRECORDCORE storeBelow = nullptr;
  std::vector<uint32_t> added;  // the new nodes, as the container lists them, kept allocated
};

const char* PlaceName(bool atTop) { return atTop ? "top level" : "below a parent not shown"; }

void Report(benchmark::State& state, double serve, double bare, size_t n, const char* what) {
  state.counters["serve us"] = serve / n / 1000;
  state.counters["store us"] = bare / n / 1000;
  state.counters["serve/store"] = bare > 0 ? serve / bare : 0;  // goal: at most 1.2 (BM_Serve)
  state.SetLabel(what);
}

void BM_Serve(benchmark::State& state) {
  const auto n = static_cast<ULONG>(state.range(0));
  const bool atTop = state.range(1) != 0;
  cnr_bench::LocalUi ui;
  Scene scene(ui.Container(WS_VISIBLE | CCS_MINIRECORDCORE, 120, 40));
  WinUpdateWindow(scene.cnr);
  // The sender's side of the packet: a bell nobody waits on, an error slot, a queue of its own.
  plat::core::Doorbell senderBell;
  std::atomic<ERRORID> senderError{0};
  const HMQ senderQueue = 0x5e4d;  // a queue with no lease held for it, as in a scan
  double serve = 0, bare = 0;
  size_t done = 0;
  for (auto _ : state) {
    PRECORDCORE first = NewBatch(scene.cnr, n, scene.rng);
    RECORDINSERT ri = ScanInsert(atTop ? nullptr : scene.below, n);
    plat::core::SendPacket p;
    p.hwnd = scene.cnr;
    p.msg = CM_INSERTRECORD;
    p.mp1 = MPFROMP(first);
    p.mp2 = MPFROMP(&ri);
    p.bell = &senderBell;
    p.errorSink = &senderError;
    p.senderQueue = senderQueue;
    const Clock::time_point t0 = Clock::now();
    plat::core::Serve(&p);
    const Clock::time_point t1 = Clock::now();
    if (!p.result) {
      state.SkipWithError("the insertion failed");
      break;
    }
    const double ns = Ns(t1 - t0);
    const double storeNs = scene.StoreInsertNs(n, atTop);
    state.SetIterationTime((ns + storeNs) / 1e9);
    serve += ns;
    bare += storeNs;
    ++done;
    scene.Remove(first);
    // What a frame would do meanwhile: the window draws what the insertion showed.
    if (atTop) WinUpdateWindow(scene.cnr);
  }
  Report(state, serve, bare, done, PlaceName(atTop));
}
BENCHMARK(BM_Serve)
    ->ArgsProduct({{12, 100}, {0, 1}})
    ->ArgNames({"batch", "top"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The container's own thread, serving sends from the benchmark's thread until told to end.
class ServingThread {
 public:
  ServingThread() {
    std::promise<HWND> made;
    auto cnr = made.get_future();
    desk_.Start([&made] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      const HWND w =
          WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "", WS_VISIBLE | CCS_MINIRECORDCORE, 0, 0,
                          120 * 8, 40 * 16, NULLHANDLE, HWND_TOP, 30, nullptr, nullptr);
      made.set_value(w);
      QMSG q;
      while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
      WinDestroyWindow(w);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
      return 0;
    });
    cnr_ = cnr.get();
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
  }
  ~ServingThread() {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    WinPostMsg(cnr_, WM_QUIT, MPVOID, MPVOID);
    int status = 0;
    desk_.Join(&status, 60000);
  }
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;
  HWND cnr() const { return cnr_; }

 private:
  plat::testing::TestDesktop desk_{120, 40};
  HWND cnr_ = NULLHANDLE;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

void BM_RoundTrip(benchmark::State& state) {
  const auto n = static_cast<ULONG>(state.range(0));
  const bool atTop = state.range(1) != 0;
  ServingThread t;
  Scene scene(t.cnr());
  double send = 0, bare = 0;
  size_t done = 0;
  for (auto _ : state) {
    PRECORDCORE first = NewBatch(scene.cnr, n, scene.rng);
    RECORDINSERT ri = ScanInsert(atTop ? nullptr : scene.below, n);
    const Clock::time_point t0 = Clock::now();
    const MRESULT r = WinSendMsg(scene.cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri));
    const Clock::time_point t1 = Clock::now();
    if (!r) {
      state.SkipWithError("the insertion failed");
      break;
    }
    const double ns = Ns(t1 - t0);
    const double storeNs = scene.StoreInsertNs(n, atTop);
    state.SetIterationTime((ns + storeNs) / 1e9);
    send += ns;
    bare += storeNs;
    ++done;
    scene.Remove(first);
  }
  Report(state, send, bare, done, PlaceName(atTop));
}
BENCHMARK(BM_RoundTrip)
    ->ArgsProduct({{12, 100}, {0, 1}})
    ->ArgNames({"batch", "top"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
