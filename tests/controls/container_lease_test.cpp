// The record lease: a record that a query handed to another thread stays valid for that thread
// until it inserts it, asks its next query, or destroys its queue, even when the container it
// came from is destroyed meanwhile (the shared fill of a window whose source window closes).
#include "controls/container/container_lease.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "container_harness.h"
#include "controls/container/container_record.h"
#include "controls/container/container_store.h"

namespace cnr_test {
namespace {

using plat::cnr::HeaderOf;
using plat::cnr::LiveRecords;

TEST(ContainerLease, KeepsARecordAliveUntilTheThreadMovesOn) {
  const size_t base = LiveRecords();
  const size_t leases = plat::cnr::LeaseCount();
  const HMQ thread1 = 0x7001, thread2 = 0x7002;  // two leasing threads' queues
  PRECORDCORE recs = plat::cnr::AllocRecords(0, 3, true);
  PRECORDCORE a = recs, b = recs->preccNextRecord, c = b->preccNextRecord;
  plat::cnr::Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  ASSERT_TRUE(s.Insert(recs, 3, plat::cnr::Store::kRoot, plat::cnr::Where::End, 0, &err));

  plat::cnr::LeaseTo(thread1, HeaderOf(a));
  plat::cnr::LeaseTo(thread2, HeaderOf(b));
  EXPECT_EQ(plat::cnr::LeaseCount(), leases + 2);
  std::vector<plat::cnr::RecordHeader*> out;
  s.Clear(&out);  // the container goes, freeing what nobody else holds
  for (auto* h : out) plat::cnr::Release(h, true);
  out.clear();
  EXPECT_EQ(LiveRecords(), base + 2) << "the two leased records live on";

  // The next query's answer gives the old lease back (the record is freed) and takes a new one.
  plat::cnr::LeaseTo(thread1, nullptr);
  EXPECT_EQ(LiveRecords(), base + 1);
  // Inserting a record ends its lease; inserting another record does not.
  plat::cnr::Store dst(plat::cnr::NewContainerId());
  b->preccNextRecord = nullptr;
  ASSERT_TRUE(dst.Insert(b, 1, plat::cnr::Store::kRoot, plat::cnr::Where::End, 0, &err));
  plat::cnr::EndLease(thread2, HeaderOf(c));
  EXPECT_EQ(plat::cnr::LeaseCount(), leases + 1);
  plat::cnr::EndLease(thread2, HeaderOf(b));
  EXPECT_EQ(plat::cnr::LeaseCount(), leases);
  EXPECT_EQ(LiveRecords(), base + 1) << "b is held by the second container";
  // A destroyed queue gives its lease back.
  plat::cnr::LeaseTo(thread2, HeaderOf(b));
  dst.Clear(&out);
  for (auto* h : out) plat::cnr::Release(h, true);
  EXPECT_EQ(LiveRecords(), base + 1);
  plat::ReleaseRecordLeases(thread2);
  EXPECT_EQ(LiveRecords(), base);
  EXPECT_EQ(plat::cnr::LeaseCount(), leases);
}

class ContainerLeaseAcrossThreads : public CnrDesk {};

// A thread with its own queue, standing in for a population thread.
struct Worker {
  std::thread thread;
  std::promise<void> queried, mayGoOn;
  std::promise<bool> inserted;
};

TEST_F(ContainerLeaseAcrossThreads, ADestroyedSourceNeverFreesTheRecordUnderTheFill) {
  HWND src = NULLHANDLE;
  Item* rec = nullptr;
  Ui([&] {
    src = MakeContainer(CCS_MINIRECORDCORE);
    rec = Add("leased", nullptr, src);
  });
  const size_t leases = plat::cnr::LeaseCount();
  Worker w;
  std::atomic<Item*> got{nullptr};
  std::string nameSeen;
  HWND dst = cnr;
  w.thread = std::thread([&] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    got = static_cast<Item*>(PVOIDFROMMR(
        WinSendMsg(src, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    w.queried.set_value();
    w.mayGoOn.get_future().wait();
    Item* r = got.load();
    bool ok = false;
    if (r) {
      nameSeen = r->name;  // the source is gone by now: this must not touch freed memory
      RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 1};
      ok = WinSendMsg(dst, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri)) != nullptr;
      // The destroyed source answers with NULL.
      ok = ok && WinSendMsg(src, CM_QUERYRECORD, MPFROMP(r),
                            MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)) == nullptr;
    }
    w.inserted.set_value(ok);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  w.queried.get_future().wait();
  ASSERT_EQ(got.load(), rec);
  if (plat::cnr::LeaseCount() != leases + 1) {
    w.mayGoOn.set_value();
    w.thread.join();
    FAIL() << "the query answered to another thread took no lease";
  }
  const size_t live = LiveRecords();
  // The worker waits outside any message loop here, so the desktop is not idle.
  Ui(
      [&] {
        WinSendMsg(src, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
        WinDestroyWindow(src);
      },
      /*waitIdle=*/false);
  EXPECT_EQ(LiveRecords(), live) << "the lease keeps the record";
  w.mayGoOn.set_value();
  EXPECT_TRUE(w.inserted.get_future().get());
  w.thread.join();
  EXPECT_EQ(nameSeen, "leased");
  EXPECT_EQ(plat::cnr::LeaseCount(), leases);
  Ui([&] {
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)), rec);
    EXPECT_STREQ(rec->name, "leased");
    WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
  });
  EXPECT_EQ(LiveRecords(), live - 1);
}

TEST_F(ContainerLeaseAcrossThreads, AThreadsQueueGoingGivesItsLeaseBack) {
  HWND src = NULLHANDLE;
  Ui([&] {
    src = MakeContainer(CCS_MINIRECORDCORE);
    Add("a", nullptr, src);
  });
  const size_t leases = plat::cnr::LeaseCount();
  std::thread t([&] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinSendMsg(src, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER));
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  t.join();
  EXPECT_EQ(plat::cnr::LeaseCount(), leases) << "no lease outlives its thread's queue";
  Ui([&] { WinDestroyWindow(src); });
}

// What an insertion from the leasing thread does to its lease: inserting the leased record ends
// it, wherever it is in the batch; a batch without it, one that fails, or a leased record that
// the target container held already leaves the lease alone.
TEST_F(ContainerLeaseAcrossThreads, AnInsertionEndsTheLeaseOfTheRecordItInserts) {
  enum Chain { LeasedInMiddle, LeasedFirst, WithoutLeased, LeasedThenHeld };
  struct Case {
    const char* name;
    bool leaseFromTarget;  // the leased record is one the target container holds
    Chain chain;
    bool inserts;
    bool leaseEnds;
  };
  const Case cases[] = {
      {"the leased record in the middle of the batch", false, LeasedInMiddle, true, true},
      {"the leased record first in the batch", false, LeasedFirst, true, true},
      {"a batch without the leased record", false, WithoutLeased, true, false},
      {"the leased record held by the target, others inserted", true, WithoutLeased, true, false},
      {"a batch that fails on a record the target holds", false, LeasedThenHeld, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND src = NULLHANDLE, dst = NULLHANDLE;
    Item *inSrc = nullptr, *inDst = nullptr, *b1 = nullptr, *b2 = nullptr;
    Ui([&] {
      src = MakeContainer(CCS_MINIRECORDCORE);
      dst = MakeContainer(CCS_MINIRECORDCORE);
      inSrc = Add("in source", nullptr, src);
      inDst = Add("in target", nullptr, dst);
      b1 = Alloc(dst, "new 1");
      b2 = Alloc(dst, "new 2");
    });
    const size_t leases = plat::cnr::LeaseCount();
    Item* leased = c.leaseFromTarget ? inDst : inSrc;
    std::vector<Item*> chain;
    switch (c.chain) {
      case LeasedInMiddle:
        chain = {b1, leased, b2};
        break;
      case LeasedFirst:
        chain = {leased, b1, b2};
        break;
      case WithoutLeased:
        chain = {b1, b2};
        break;
      case LeasedThenHeld:
        chain = {b1, leased, inDst};
        break;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
      chain[i]->rc.preccNextRecord =
          i + 1 < chain.size() ? reinterpret_cast<PMINIRECORDCORE>(chain[i + 1]) : nullptr;
    }
    bool inserted = false;
    size_t leasesAfter = 0;
    std::thread t([&] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      const HWND from = c.leaseFromTarget ? dst : src;
      WinSendMsg(from, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER));
      RECORDINSERT ri{sizeof(RECORDINSERT),
                      (PRECORDCORE)CMA_END,
                      nullptr,
                      FALSE,
                      CMA_TOP,
                      static_cast<ULONG>(chain.size())};
      inserted = WinSendMsg(dst, CM_INSERTRECORD, MPFROMP(chain[0]), MPFROMP(&ri)) != nullptr;
      leasesAfter = plat::cnr::LeaseCount();
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    t.join();
    EXPECT_EQ(inserted, c.inserts);
    EXPECT_EQ(leasesAfter, c.leaseEnds ? leases : leases + 1);
    EXPECT_EQ(plat::cnr::LeaseCount(), leases) << "the thread's queue took its lease along";
    Ui([&] {
      for (Item* r : {b1, b2}) {
        if (!c.inserts || std::find(chain.begin(), chain.end(), r) == chain.end()) {
          WinSendMsg(dst, CM_FREERECORD, MPFROMP(&r), MPFROMLONG(1));
        }
      }
      WinSendMsg(dst, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
      WinSendMsg(src, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
      WinDestroyWindow(dst);
      WinDestroyWindow(src);
    });
  }
}

}  // namespace
}  // namespace cnr_test
