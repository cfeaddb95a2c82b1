// The container's record store on its own: order of insertion, walks, all-or-nothing insertion,
// removal of subtrees, one record held by two stores, stable sorting of every level, and the
// rule that a record is freed once, when its last holder lets go of a record asked to be freed.
#include "controls/container/container_store.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controls/container/container_record.h"
#include "kernel/failpoint.h"
#include "support/failpoints.h"

namespace {

using plat::cnr::HeaderOf;
using plat::cnr::Node;
using plat::cnr::RecordHeader;
using plat::cnr::Store;
using plat::cnr::Where;

struct Rec {
  MINIRECORDCORE rc;
  char name[16];
};

// A chain of records named by the letters of `names`.
PRECORDCORE Chain(const std::string& names) {
  PRECORDCORE first = plat::cnr::AllocRecords(sizeof(Rec) - sizeof(MINIRECORDCORE),
                                              static_cast<ULONG>(names.size()), true);
  PRECORDCORE r = first;
  for (char c : names) {
    auto* rec = reinterpret_cast<Rec*>(r);
    rec->name[0] = c;
    rec->rc.pszIcon = rec->name;
    r = r->preccNextRecord;
  }
  return first;
}

std::vector<PRECORDCORE> Vec(PRECORDCORE first) {
  std::vector<PRECORDCORE> v;
  for (; first; first = first->preccNextRecord) v.push_back(first);
  return v;
}

std::string Level(const Store& s, uint32_t parent) {
  std::string out;
  for (uint32_t n = s.FirstChild(parent); n; n = s.Next(n)) out += s.RecordAt(n)->pszIcon[0];
  return out;
}

std::string Backwards(const Store& s, uint32_t parent) {
  std::string out;
  for (uint32_t n = s.LastChild(parent); n; n = s.Prev(n)) out += s.RecordAt(n)->pszIcon[0];
  return out;
}

void Release(std::vector<RecordHeader*>& out, bool free) {
  for (RecordHeader* h : out) plat::cnr::Release(h, free);
  out.clear();
}

SHORT ByName(PRECORDCORE a, PRECORDCORE b, PVOID) {
  return static_cast<SHORT>(std::strcmp(a->pszIcon, b->pszIcon) < 0   ? -1
                            : std::strcmp(a->pszIcon, b->pszIcon) > 0 ? 1
                                                                      : 0);
}

// Compares the first letter only, so "a1" and "a2" tie and must keep their order.
SHORT ByFirstLetter(PRECORDCORE a, PRECORDCORE b, PVOID) {
  return static_cast<SHORT>(a->pszIcon[0] - b->pszIcon[0]);
}

TEST(ContainerStore, InsertPositionsKeepBothDirectionsOfTheLevelRight) {
  const size_t base = plat::cnr::LiveRecords();
  struct Case {
    const char* what;
    Where where;
    char behind;  // for After: the letter to insert behind
    const char* expect;
  };
  const Case cases[] = {
      {"at the end", Where::End, 0, "abcxy"},
      {"at the front", Where::First, 0, "xyabc"},
      {"behind the first", Where::After, 'a', "axybc"},
      {"behind the last", Where::After, 'c', "abcxy"},
  };
  for (const Case& c : cases) {
    Store s(plat::cnr::NewContainerId());
    ERRORID err = 0;
    PRECORDCORE abc = Chain("abc");
    ASSERT_TRUE(s.Insert(abc, 3, Store::kRoot, Where::End, 0, &err));
    uint32_t sibling = 0;
    for (PRECORDCORE r : Vec(abc)) {
      if (r->pszIcon[0] == c.behind) sibling = s.FindRecord(r);
    }
    // The caller's list of new nodes already names others (a list kept between insertions):
    // the new ones are appended, and it does not make them go anywhere else.
    std::vector<uint32_t> added{77};
    PRECORDCORE xy = Chain("xy");
    ASSERT_TRUE(s.Insert(xy, 2, Store::kRoot, c.where, sibling, &err, &added)) << c.what;
    EXPECT_EQ(Level(s, Store::kRoot), c.expect) << c.what;
    EXPECT_EQ(added,
              (std::vector<uint32_t>{77, s.FindRecord(xy), s.FindRecord(xy->preccNextRecord)}))
        << c.what;
    std::string back(c.expect);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Backwards(s, Store::kRoot), back) << c.what;
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s.topLevel(), 5u);
    std::vector<RecordHeader*> out;
    s.Clear(&out);
    Release(out, true);
  }
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

TEST(ContainerStore, InsertionIsAllOrNothing) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  PRECORDCORE held = Chain("a");
  ASSERT_TRUE(s.Insert(held, 1, Store::kRoot, Where::End, 0, &err));
  // A chain whose third record is already in the store: nothing of it goes in.
  PRECORDCORE fresh = Chain("xy");
  PRECORDCORE y = fresh->preccNextRecord;
  y->preccNextRecord = held;
  std::vector<uint32_t> added{77};
  EXPECT_FALSE(s.Insert(fresh, 3, Store::kRoot, Where::End, 0, &err, &added));
  EXPECT_EQ(err, ULONG{PMERR_RECORD_IN_USE});
  EXPECT_EQ(added, std::vector<uint32_t>{77}) << "the caller's list is as it was";
  EXPECT_EQ(Level(s, Store::kRoot), "a");
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.FindRecord(fresh), 0u);
  EXPECT_EQ(plat::cnr::Holders(HeaderOf(fresh)), 0u) << "a refused record gains no holder";
  // A chain that names one record twice is refused the same way.
  PRECORDCORE loop = Chain("z");
  loop->preccNextRecord = loop;
  EXPECT_FALSE(s.Insert(loop, 2, Store::kRoot, Where::End, 0, &err));
  EXPECT_EQ(s.FindRecord(loop), 0u);
  std::vector<RecordHeader*> out;
  s.Clear(&out);
  Release(out, true);
  for (PRECORDCORE r : {fresh, y, loop}) EXPECT_TRUE(plat::cnr::FreeUnheld(HeaderOf(r)));
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

// A node keeps its record and its state in one word: neither may reach into the other, at the
// lowest and highest addresses a node holds and with every state bit set. The addresses are
// never read.
TEST(ContainerStore, ANodeKeepsItsRecordAndItsStateApart) {
  constexpr uintptr_t kTop = (uintptr_t{1} << Node::kPointerBits) - 8;
  const uintptr_t addresses[] = {8, 0x5555'5555'5550, 0x7fff'ffff'fff8, kTop};
  for (const uintptr_t a : addresses) {
    SCOPED_TRACE(a);
    auto* h = reinterpret_cast<RecordHeader*>(a);
    ASSERT_TRUE(Node::Holds(h));
    Node n;
    n.SetState(CRA_SELECTED | CRA_SOURCE);
    n.SetRec(h);
    EXPECT_EQ(n.rec(), h);
    EXPECT_EQ(n.state(), CRA_SELECTED | CRA_SOURCE) << "setting the record keeps the state";
    n.SetState(0xFFFFFFFF);
    EXPECT_EQ(n.state(), Node::kStateBits) << "only the state's own bits are kept";
    EXPECT_EQ(n.rec(), h) << "every state bit set leaves the record alone";
    n.ClearState(CRA_SELECTED | CRA_EXPANDED);
    EXPECT_EQ(n.state(), Node::kStateBits & ~(CRA_SELECTED | CRA_EXPANDED));
    n.ClearState(0xFFFFFFFF);
    EXPECT_EQ(n.state(), 0u);
    EXPECT_EQ(n.rec(), h);
    n.SetRec(nullptr);
    EXPECT_EQ(n.rec(), nullptr);
  }
  EXPECT_FALSE(Node::Holds(reinterpret_cast<RecordHeader*>(kTop + 8)));
  EXPECT_FALSE(Node::Holds(reinterpret_cast<RecordHeader*>(~uintptr_t{7})));
}

// A record at an address a node cannot hold (the failpoint stands for one: such addresses are
// not handed out here) is refused as memory running out, and the chain it came in goes in not
// at all, however far its insertion had come.
TEST(ContainerStore, ARecordANodeCannotHoldIsRefusedAsOutOfMemory) {
  test_support::FailpointGuard guard;
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  ASSERT_TRUE(s.Insert(Chain("a"), 1, Store::kRoot, Where::End, 0, &err));
  PRECORDCORE chain = Chain("xyz");
  for (const int skip : {0, 2}) {  // the first record, and the last after two were linked
    SCOPED_TRACE(skip);
    plat::failpoint::Arm("ContainerRecordAddress", PMERR_NO_MEMORY, 1, skip);
    err = PMERR_OK;
    EXPECT_FALSE(s.Insert(chain, 3, Store::kRoot, Where::First, 0, &err));
    EXPECT_EQ(err, ULONG{PMERR_NO_MEMORY});
    EXPECT_EQ(Level(s, Store::kRoot), "a");
    EXPECT_EQ(Backwards(s, Store::kRoot), "a");
    EXPECT_EQ(s.size(), 1u);
    for (PRECORDCORE r : Vec(chain)) {
      EXPECT_EQ(s.FindRecord(r), 0u);
      EXPECT_EQ(plat::cnr::Holders(HeaderOf(r)), 0u) << "a refused record gains no holder";
    }
  }
  plat::failpoint::DisarmAll();
  ASSERT_TRUE(s.Insert(chain, 3, Store::kRoot, Where::First, 0, &err)) << "the records are whole";
  EXPECT_EQ(Level(s, Store::kRoot), "xyza");
  std::vector<RecordHeader*> out;
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

// A store's chunk of nodes becomes resident as its nodes are used: a container of a few
// records costs a page of nodes, not the whole chunk.
TEST(ContainerStore, AFewRecordsMakeOnlyTheirPagesOfNodesResident) {
  std::string thp;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), thp);
  if (thp.find("[always]") != std::string::npos) {
    GTEST_SKIP() << "huge pages on every mapping make whole chunks resident at the first touch";
  }
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  ASSERT_TRUE(s.Insert(Chain("abc"), 3, Store::kRoot, Where::End, 0, &err));
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t kChunkBytes = size_t{4096} * sizeof(Node);
  std::vector<unsigned char> resident((kChunkBytes + page - 1) / page);
  ASSERT_EQ(mincore(&s.at(Store::kRoot), kChunkBytes, resident.data()), 0);
  EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }),
            1);
  std::vector<RecordHeader*> out;
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

TEST(ContainerStore, RemovingARecordTakesItsSubtreeAndKeepsTheLevelLinked) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  auto top = Vec(Chain("abc"));
  ASSERT_TRUE(s.Insert(top[0], 3, Store::kRoot, Where::End, 0, &err));
  const uint32_t b = s.FindRecord(top[1]);
  auto kids = Vec(Chain("de"));
  ASSERT_TRUE(s.Insert(kids[0], 2, b, Where::End, 0, &err));
  auto grand = Vec(Chain("f"));
  ASSERT_TRUE(s.Insert(grand[0], 1, s.FindRecord(kids[1]), Where::End, 0, &err));
  EXPECT_EQ(s.Depth(s.FindRecord(grand[0])), 2);
  EXPECT_EQ(s.size(), 6u);
  EXPECT_EQ(s.topLevel(), 3u);

  std::vector<RecordHeader*> out;
  s.Remove(b, &out);
  EXPECT_EQ(out.size(), 4u);  // b, d, e, f
  EXPECT_EQ(Level(s, Store::kRoot), "ac");
  EXPECT_EQ(Backwards(s, Store::kRoot), "ca");
  EXPECT_EQ(s.FindRecord(kids[0]), 0u);
  EXPECT_EQ(s.FindRecord(grand[0]), 0u);
  EXPECT_EQ(s.size(), 2u);
  const size_t live = plat::cnr::LiveRecords();
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), live - 4);
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

TEST(ContainerStore, TwoStoresKeepTheirOwnOrderAndParentsForOneRecord) {
  const size_t base = plat::cnr::LiveRecords();
  Store one(plat::cnr::NewContainerId());
  Store two(plat::cnr::NewContainerId());
  ERRORID err = 0;
  auto recs = Vec(Chain("abc"));
  ASSERT_TRUE(one.Insert(recs[0], 3, Store::kRoot, Where::End, 0, &err));
  // The same objects, in reverse order, under a parent of the second store's own.
  auto parent = Vec(Chain("p"));
  ASSERT_TRUE(two.Insert(parent[0], 1, Store::kRoot, Where::End, 0, &err));
  const uint32_t p = two.FindRecord(parent[0]);
  for (PRECORDCORE r : recs) {
    PRECORDCORE saved = r->preccNextRecord;
    ASSERT_TRUE(two.Insert(r, 1, p, Where::First, 0, &err));
    r->preccNextRecord = saved;
  }
  EXPECT_EQ(Level(one, Store::kRoot), "abc");
  EXPECT_EQ(Level(two, p), "cba");
  EXPECT_EQ(one.Parent(one.FindRecord(recs[0])), Store::kRoot);
  EXPECT_EQ(two.Parent(two.FindRecord(recs[0])), p);
  EXPECT_EQ(plat::cnr::Holders(HeaderOf(recs[0])), 2u);

  // The first store lets go with "free": the records live on for the second ...
  std::vector<RecordHeader*> out;
  one.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base + 4);
  EXPECT_EQ(Level(two, p), "cba");
  // ... and a third store can take the header's slot while the second keeps finding them.
  Store three(plat::cnr::NewContainerId());
  PRECORDCORE saved = recs[1]->preccNextRecord;
  ASSERT_TRUE(three.Insert(recs[1], 1, Store::kRoot, Where::End, 0, &err));
  recs[1]->preccNextRecord = saved;
  EXPECT_NE(two.FindRecord(recs[1]), 0u);
  EXPECT_NE(three.FindRecord(recs[1]), 0u);
  three.Clear(&out);
  Release(out, false);
  two.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base) << "every record freed once its last holder went";
}

// A record's header names its node in one store only, and node numbers repeat between stores:
// here both stores use nodes 1 to 3, for different records, and then hold some records of each
// other. Each store must find exactly its own nodes, and one store letting go of a record must
// not take it from the store its header names.
TEST(ContainerStore, StoresWithTheSameNodeNumbersFindOnlyTheirOwnRecords) {
  const size_t base = plat::cnr::LiveRecords();
  Store one(plat::cnr::NewContainerId());
  Store two(plat::cnr::NewContainerId());
  ERRORID err = 0;
  const auto mine = Vec(Chain("abc"));
  const auto theirs = Vec(Chain("xyz"));
  ASSERT_TRUE(one.Insert(mine[0], 3, Store::kRoot, Where::End, 0, &err));
  ASSERT_TRUE(two.Insert(theirs[0], 3, Store::kRoot, Where::End, 0, &err));
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(one.FindRecord(mine[i]), two.FindRecord(theirs[i])) << "the same node numbers";
    EXPECT_EQ(one.FindRecord(theirs[i]), 0u);
    EXPECT_EQ(two.FindRecord(mine[i]), 0u);
  }
  // Each takes one record of the other's, behind its own.
  const auto insertOne = [&err](Store& s, PRECORDCORE r) {
    PRECORDCORE saved = r->preccNextRecord;
    r->preccNextRecord = nullptr;
    const bool ok = s.Insert(r, 1, Store::kRoot, Where::End, 0, &err);
    r->preccNextRecord = saved;
    return ok;
  };
  ASSERT_TRUE(insertOne(one, theirs[1]));
  ASSERT_TRUE(insertOne(two, mine[1]));
  EXPECT_EQ(Level(one, Store::kRoot), "abcy");
  EXPECT_EQ(Level(two, Store::kRoot), "xyzb");
  EXPECT_FALSE(insertOne(one, theirs[1])) << "held already";
  EXPECT_EQ(err, PMERR_RECORD_IN_USE);

  // The second store lets go of "b", which the first store's header names, and of its own "y".
  std::vector<RecordHeader*> out;
  two.Remove(two.FindRecord(mine[1]), &out);
  two.Remove(two.FindRecord(theirs[1]), &out);
  Release(out, false);
  EXPECT_EQ(Level(two, Store::kRoot), "xz");
  EXPECT_EQ(two.FindRecord(mine[1]), 0u);
  EXPECT_EQ(two.FindRecord(theirs[1]), 0u);
  EXPECT_EQ(Level(one, Store::kRoot), "abcy");
  for (PRECORDCORE r : {mine[0], mine[1], mine[2], theirs[1]}) {
    const uint32_t n = one.FindRecord(r);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(one.RecordAt(n), r);
  }
  // A store that is cleared gives every record back once and is as good as new.
  one.Clear(&out);
  EXPECT_EQ(out.size(), 4u);
  std::sort(out.begin(), out.end());
  EXPECT_EQ(std::adjacent_find(out.begin(), out.end()), out.end());
  Release(out, false);
  EXPECT_EQ(one.size(), 0u);
  EXPECT_EQ(one.FirstChild(Store::kRoot), 0u);
  for (PRECORDCORE r : mine) EXPECT_EQ(one.FindRecord(r), 0u);
  ASSERT_TRUE(one.Insert(mine[0], 3, Store::kRoot, Where::End, 0, &err));
  EXPECT_EQ(Level(one, Store::kRoot), "abc");
  EXPECT_EQ(Backwards(one, Store::kRoot), "cba");
  EXPECT_EQ(Level(two, Store::kRoot), "xz");
  one.Clear(&out);
  Release(out, true);
  two.Clear(&out);
  Release(out, true);
  EXPECT_TRUE(plat::cnr::FreeUnheld(HeaderOf(theirs[1])));
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

TEST(ContainerStore, ReleaseWithoutFreeKeepsTheRecordForCmFreeRecord) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  PRECORDCORE r = Chain("a");
  ASSERT_TRUE(s.Insert(r, 1, Store::kRoot, Where::End, 0, &err));
  EXPECT_FALSE(plat::cnr::FreeUnheld(HeaderOf(r))) << "a held record is not freed";
  std::vector<RecordHeader*> out;
  s.Clear(&out);
  Release(out, false);
  EXPECT_EQ(plat::cnr::LiveRecords(), base + 1);
  EXPECT_TRUE(plat::cnr::FreeUnheld(HeaderOf(r)));
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

// The records of one allocation share a heap block, yet each is let go on its own: by
// CM_FREERECORD while unheld ('f'), by the last of two stores removing it with "free" ('2'), or
// by a lease-like extra holder that lets go after its store did ('h'). Whatever the order, the
// records still alive stay whole (written and read back after every step, which the sanitizers
// check), and the block goes with the last of them, once.
TEST(ContainerStore, RecordsOfOneAllocationAreFreedOneByOneInAnyOrder) {
  struct Case {
    const char* order;  // positions of the chain's records, in the order they are let go
    const char* how;    // per position: f, 2 or h
  };
  const Case cases[] = {
      {"012345", "ffffff"}, {"543210", "ffffff"}, {"250314", "f2hf2h"},
      {"024135", "2h2h2h"}, {"315", "ffffff"},    {"4", "f2hf2h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + c.how);
    const size_t base = plat::cnr::LiveRecords();
    const size_t blocks = plat::cnr::LiveRecordBlocks();
    const size_t n = std::strlen(c.how);
    auto recs = Vec(Chain(std::string(n, 'r')));
    EXPECT_EQ(plat::cnr::LiveRecordBlocks(), blocks + 1) << "one block for the whole chain";
    Store one(plat::cnr::NewContainerId());
    Store two(plat::cnr::NewContainerId());
    ERRORID err = 0;
    for (size_t i = 0; i < n; ++i) {
      if (c.how[i] == 'f') continue;
      recs[i]->preccNextRecord = nullptr;  // inserted one at a time
      ASSERT_TRUE(one.Insert(recs[i], 1, Store::kRoot, Where::End, 0, &err));
      if (c.how[i] == '2') {
        ASSERT_TRUE(two.Insert(recs[i], 1, Store::kRoot, Where::End, 0, &err));
      } else {
        plat::cnr::Retain(HeaderOf(recs[i]));
      }
    }
    auto letGo = [&](size_t i) {
      RecordHeader* h = HeaderOf(recs[i]);
      std::vector<RecordHeader*> out;
      if (c.how[i] == 'f') {
        EXPECT_TRUE(plat::cnr::FreeUnheld(h));
        return;
      }
      const size_t live = plat::cnr::LiveRecords();
      one.Remove(one.FindRecord(recs[i]), &out);
      Release(out, true);
      EXPECT_EQ(plat::cnr::LiveRecords(), live) << "still held";
      if (c.how[i] == '2') {
        two.Remove(two.FindRecord(recs[i]), &out);
        Release(out, true);
      } else {
        EXPECT_TRUE(plat::cnr::Release(h, false)) << "the last holder frees it";
      }
    };
    std::vector<bool> gone(n, false);
    size_t freed = 0;
    for (const char* o = c.order; *o; ++o) {
      const size_t i = static_cast<size_t>(*o - '0');
      letGo(i);
      gone[i] = true;
      ++freed;
      EXPECT_EQ(plat::cnr::LiveRecords(), base + n - freed);
      for (size_t k = 0; k < n; ++k) {
        if (gone[k]) continue;
        auto* rec = reinterpret_cast<Rec*>(recs[k]);
        std::memset(rec->name, 'a' + static_cast<int>(k), sizeof rec->name - 1);
        EXPECT_EQ(rec->name[sizeof rec->name - 2], 'a' + static_cast<int>(k));
        EXPECT_TRUE(plat::cnr::IsOurRecord(recs[k]));
      }
    }
    EXPECT_EQ(plat::cnr::LiveRecordBlocks(), blocks + (freed == n ? 0 : 1));
    for (size_t k = 0; k < n; ++k) {
      if (!gone[k]) letGo(k);
    }
    EXPECT_EQ(plat::cnr::LiveRecords(), base);
    EXPECT_EQ(plat::cnr::LiveRecordBlocks(), blocks);
  }
}

// Records of one block freed on two threads at once (a lease is given back on the leasing
// thread while the user-interface thread frees the rest): each is freed once and the block
// goes exactly once, whichever thread frees the last record (the sanitizers watch the block).
TEST(ContainerStore, RecordsOfOneBlockFreedOnTwoThreadsAtOnce) {
  const size_t base = plat::cnr::LiveRecords();
  const size_t blocks = plat::cnr::LiveRecordBlocks();
  for (int round = 0; round < 50; ++round) {
    auto recs = Vec(Chain(std::string(64, 'r')));
    auto freeEvery = [&](size_t from) {
      for (size_t i = from; i < recs.size(); i += 2) {
        RecordHeader* h = HeaderOf(recs[i]);
        plat::cnr::Retain(h);
        EXPECT_TRUE(plat::cnr::Release(h, true));
      }
    };
    std::thread other(freeEvery, 1);
    freeEvery(0);
    other.join();
    ASSERT_EQ(plat::cnr::LiveRecords(), base);
    ASSERT_EQ(plat::cnr::LiveRecordBlocks(), blocks);
  }
}

TEST(ContainerStore, SortOrdersEveryLevelStably) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  auto top = Vec(Chain("cab"));
  ASSERT_TRUE(s.Insert(top[0], 3, Store::kRoot, Where::End, 0, &err));
  // Children of "a": equal first letters in the order 2, 1 must stay 2, 1.
  PRECORDCORE kids = Chain("zyy");
  auto kv = Vec(kids);
  std::strcpy(reinterpret_cast<Rec*>(kv[1])->name, "y2");
  std::strcpy(reinterpret_cast<Rec*>(kv[2])->name, "y1");
  const uint32_t a = s.FindRecord(top[1]);
  ASSERT_TRUE(s.Insert(kids, 3, a, Where::End, 0, &err));
  s.Sort(ByFirstLetter, nullptr);
  EXPECT_EQ(Level(s, Store::kRoot), "abc");
  std::vector<std::string> names;
  for (uint32_t n = s.FirstChild(a); n; n = s.Next(n)) names.push_back(s.RecordAt(n)->pszIcon);
  EXPECT_EQ(names, (std::vector<std::string>{"y2", "y1", "z"}));
  EXPECT_EQ(Backwards(s, a), "zyy");
  s.Sort(ByName, nullptr);
  names.clear();
  for (uint32_t n = s.FirstChild(a); n; n = s.Next(n)) names.push_back(s.RecordAt(n)->pszIcon);
  EXPECT_EQ(names, (std::vector<std::string>{"y1", "y2", "z"}));
  std::vector<RecordHeader*> out;
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

// A sort starts from the level's order as it is now, however the level came to be: right
// after another sort, after records appended behind a sort, or put in front, removed, or given
// children in between. Each step is checked against a plain model of the top level, forwards
// and backwards; "s" compares first letters only, so ties show whether the order was kept.
TEST(ContainerStore, EverySortStartsFromTheCurrentOrder) {
  const char* const cases[] = {
      "+b2 +a2 +b1 +a1 s s n s",
      "+b2 +a2 s +a1 +b1 s n",
      "+c1 +b2 +a2 s ^b1 s -a2 s",
      "+b2 +a2 +b1 s k s -a2 +a1 s n",
      "+a3 +a2 +a1 n -a1 -a2 -a3 +b1 s",
      // Levels already in order in full or in their first part, whose links are partly kept:
      // the first out of order goes behind its ties, to the front, or behind the first.
      "+a1 +a2 +b1 +c1 +d1 s n",
      "+a1 +a2 +b1 +c1 +b2 s",
      "+b1 +c1 +d1 +a1 s",
      "+a1 +b1 +c1 +a2 s",
      "+a1 +b1 +a2 +c1 +a3 +b2 s",
      "+a2 +b1 s +a1 n ^c1 s",
  };
  for (const char* steps : cases) {
    SCOPED_TRACE(steps);
    const size_t base = plat::cnr::LiveRecords();
    Store s(plat::cnr::NewContainerId());
    ERRORID err = 0;
    std::vector<std::string> model;
    std::vector<PRECORDCORE> made;
    auto nameOf = [](PRECORDCORE r) { return std::string(r->pszIcon); };
    auto make = [&](const std::string& name) {
      PRECORDCORE r = Chain("x");
      std::strcpy(reinterpret_cast<Rec*>(r)->name, name.c_str());
      made.push_back(r);
      return r;
    };
    auto find = [&](const std::string& name) {
      for (uint32_t n = s.FirstChild(Store::kRoot); n; n = s.Next(n)) {
        if (nameOf(s.RecordAt(n)) == name) return n;
      }
      return 0u;
    };
    std::string word;
    for (const char* p = steps;; ++p) {
      if (*p && *p != ' ') {
        word += *p;
        continue;
      }
      const std::string arg = word.size() > 1 ? word.substr(1) : "";
      switch (word[0]) {
        case '+':
          ASSERT_TRUE(s.Insert(make(arg), 1, Store::kRoot, Where::End, 0, &err));
          model.push_back(arg);
          break;
        case '^':
          ASSERT_TRUE(s.Insert(make(arg), 1, Store::kRoot, Where::First, 0, &err));
          model.insert(model.begin(), arg);
          break;
        case '-': {
          std::vector<RecordHeader*> out;
          s.Remove(find(arg), &out);
          Release(out, true);
          model.erase(std::find(model.begin(), model.end(), arg));
          break;
        }
        case 'k':
          ASSERT_TRUE(s.Insert(make("kid"), 1, s.FirstChild(Store::kRoot), Where::End, 0, &err));
          break;
        case 's':
          s.Sort(ByFirstLetter, nullptr);
          std::stable_sort(model.begin(), model.end(),
                           [](const std::string& a, const std::string& b) { return a[0] < b[0]; });
          break;
        case 'n':
          s.Sort(ByName, nullptr);
          std::stable_sort(model.begin(), model.end());
          break;
      }
      std::vector<std::string> forwards, backwards;
      for (uint32_t n = s.FirstChild(Store::kRoot); n; n = s.Next(n)) {
        forwards.push_back(nameOf(s.RecordAt(n)));
      }
      for (uint32_t n = s.LastChild(Store::kRoot); n; n = s.Prev(n)) {
        backwards.insert(backwards.begin(), nameOf(s.RecordAt(n)));
      }
      EXPECT_EQ(forwards, model) << "after " << word;
      EXPECT_EQ(backwards, model) << "after " << word;
      word.clear();
      if (!*p) break;
    }
    std::vector<RecordHeader*> out;
    s.Clear(&out);
    Release(out, true);
    EXPECT_EQ(plat::cnr::LiveRecords(), base);
  }
}

// The names of the top level's records in item order.
std::vector<std::string> TopNames(const Store& s) {
  std::vector<std::string> v;
  for (uint32_t n = s.FirstChild(Store::kRoot); n; n = s.Next(n))
    v.push_back(s.RecordAt(n)->pszIcon);
  return v;
}

// Sorts the top level by first letter and checks it against the same stable sort of `model`,
// its names in item order, in both directions.
void ExpectSortByFirstLetterKeepsTies(Store& s, std::vector<std::string> model) {
  s.Sort(ByFirstLetter, nullptr);
  std::stable_sort(model.begin(), model.end(),
                   [](const std::string& a, const std::string& b) { return a[0] < b[0]; });
  EXPECT_EQ(TopNames(s), model);
  EXPECT_EQ(Backwards(s, Store::kRoot).size(), model.size());
}

// A large top level whose links were scrambled by insertions in front and behind other records
// and by removals (then the store reads the level through a copy of the links): a sort sees
// the records in the level's order, so ties keep it, and the nodes freed by the removals and
// taken again do not confuse it.
TEST(ContainerStore, ALargeScrambledLevelSortsFromItsCurrentOrder) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  std::mt19937 rng(17);
  std::vector<std::string> model;  // the level's names in item order
  constexpr int kRecords = 6000;
  PRECORDCORE chain = Chain(std::string(kRecords, 'x'));
  auto recs = Vec(chain);
  for (int i = 0; i < kRecords; ++i) {
    PRECORDCORE r = recs[static_cast<size_t>(i)];
    r->preccNextRecord = nullptr;
    std::snprintf(reinterpret_cast<Rec*>(r)->name, sizeof(Rec::name), "%c%05d",
                  static_cast<char>('a' + rng() % 4), i);
    const std::string name = r->pszIcon;
    switch (rng() % 3) {
      case 0:
        ASSERT_TRUE(s.Insert(r, 1, Store::kRoot, Where::First, 0, &err));
        model.insert(model.begin(), name);
        break;
      case 1:
        ASSERT_TRUE(s.Insert(r, 1, Store::kRoot, Where::End, 0, &err));
        model.push_back(name);
        break;
      default: {  // behind the first record
        const uint32_t first = s.FirstChild(Store::kRoot);
        ASSERT_TRUE(s.Insert(r, 1, Store::kRoot, first ? Where::After : Where::End, first, &err));
        model.insert(model.begin() + (first ? 1 : 0), name);
        break;
      }
    }
  }
  // Take every third out, and put them back in front.
  std::vector<RecordHeader*> out;
  for (int i = 0; i < kRecords; i += 3) {
    s.Remove(s.FindRecord(recs[static_cast<size_t>(i)]), &out);
    model.erase(
        std::find(model.begin(), model.end(), std::string(recs[static_cast<size_t>(i)]->pszIcon)));
  }
  Release(out, false);
  for (int i = 0; i < kRecords; i += 3) {
    ASSERT_TRUE(s.Insert(recs[static_cast<size_t>(i)], 1, Store::kRoot, Where::First, 0, &err));
    model.insert(model.begin(), recs[static_cast<size_t>(i)]->pszIcon);
  }
  ASSERT_EQ(TopNames(s), model);
  ExpectSortByFirstLetterKeepsTies(s, model);
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

// A large top level read through the copy of the links, with nodes that are not part of it
// spread through memory: children of its records, and nodes freed and not taken again. The
// sort starts from the level's own nodes in their order, and the children stay where they
// were.
TEST(ContainerStore, ALargeLevelAmongChildrenAndFreedNodesSortsFromItsCurrentOrder) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  std::mt19937 rng(23);
  std::vector<std::string> model;  // the level's names in item order
  constexpr int kRecords = 9000;
  auto recs = Vec(Chain(std::string(kRecords, 'x')));
  std::vector<PRECORDCORE> parents;
  for (int i = 0; i < kRecords; ++i) {
    PRECORDCORE r = recs[static_cast<size_t>(i)];
    r->preccNextRecord = nullptr;
    std::snprintf(reinterpret_cast<Rec*>(r)->name, sizeof(Rec::name), "%c%05d",
                  static_cast<char>('a' + rng() % 3), i);
    const bool front = rng() % 2 == 0;
    ASSERT_TRUE(s.Insert(r, 1, Store::kRoot, front ? Where::First : Where::End, 0, &err));
    model.insert(front ? model.begin() : model.end(), r->pszIcon);
    if (i % 5 == 0) {  // a few children each, whose nodes lie among the level's
      ASSERT_TRUE(s.Insert(Chain("zyx"), 3, s.FindRecord(r), Where::End, 0, &err));
      if (i % 4 != 1) parents.push_back(r);  // the others go below, children and all
    }
  }
  std::vector<RecordHeader*> out;
  for (int i = 1; i < kRecords; i += 4) {  // freed, and their nodes left free
    PRECORDCORE r = recs[static_cast<size_t>(i)];
    model.erase(std::find(model.begin(), model.end(), std::string(r->pszIcon)));
    s.Remove(s.FindRecord(r), &out);
  }
  Release(out, true);
  ASSERT_EQ(TopNames(s), model);
  ExpectSortByFirstLetterKeepsTies(s, model);
  for (PRECORDCORE p : parents) {
    const uint32_t n = s.FindRecord(p);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(Level(s, n), "xyz") << p->pszIcon;
  }
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

// Compares the four digits a record's name starts with, so that records of one key tie.
SHORT ByKey(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const int c = std::strncmp(a->pszIcon, b->pszIcon, 4);
  return static_cast<SHORT>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

// A level's names in item order, and read backwards along the links then turned around.
std::vector<std::string> LevelNames(const Store& s, uint32_t parent, bool backwards = false) {
  std::vector<std::string> v;
  if (backwards) {
    for (uint32_t n = s.LastChild(parent); n; n = s.Prev(n)) v.push_back(s.RecordAt(n)->pszIcon);
    std::reverse(v.begin(), v.end());
  } else {
    for (uint32_t n = s.FirstChild(parent); n; n = s.Next(n)) v.push_back(s.RecordAt(n)->pszIcon);
  }
  return v;
}

// Every shape a level comes in, at the top and as the children of its first record, filled in
// batches of 100 as a scan fills it: the sort gives std::stable_sort's order (ties in item
// order, across runs too) with both directions of the links right, and a second sort by the
// whole name starts from that order.
TEST(ContainerStore, SortGivesStdStableSortsOrderForEveryShapeOfLevel) {
  struct Case {
    const char* what;
    int count;  // at the top; the first record has half as many children
    int (*key)(int i, int n);
  };
  const Case cases[] = {
      {"empty", 0, [](int i, int) { return i; }},
      {"one record", 1, [](int, int) { return 5; }},
      {"in order", 1200, [](int i, int) { return i; }},
      {"in order, keys in threes", 1200, [](int i, int) { return i / 3; }},
      {"reversed", 1200, [](int i, int n) { return n - i; }},
      {"reversed, keys in pairs", 1200, [](int i, int n) { return (n - i) / 2; }},
      // Runs of 100 in order (a batch each), the runs in no order: 7 steps through 12 runs.
      {"runs of 100", 1200, [](int i, int) { return (i / 100 * 7 % 12) * 100 + i % 100; }},
      {"runs of 100, equal keys across runs", 1200, [](int i, int) { return i % 100; }},
      {"falling runs of 100 with ties", 1200,
       [](int i, int) { return (i / 100 * 7 % 12) * 100 + (99 - i % 100) / 3; }},
      {"runs of 100, then no order", 1200,
       [](int i, int) { return i < 600 ? i % 100 : static_cast<int>((i * 2654435761u) % 97); }},
      {"in no order", 1200, [](int i, int) { return static_cast<int>((i * 2654435761u) % 1009); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t base = plat::cnr::LiveRecords();
    Store s(plat::cnr::NewContainerId());
    ERRORID err = 0;
    // Fills a level with `n` records in batches of 100, named "kkkk.iiiii" (key, place).
    const auto fill = [&](uint32_t parent, int n) {
      std::vector<std::string> names;
      for (int done = 0; done < n;) {
        const int batch = std::min(100, n - done);
        PRECORDCORE chain = Chain(std::string(static_cast<size_t>(batch), 'x'));
        for (PRECORDCORE r = chain; r; r = r->preccNextRecord, ++done) {
          std::snprintf(reinterpret_cast<Rec*>(r)->name, sizeof(Rec::name), "%04d.%05d",
                        c.key(done, n), done);
          names.push_back(r->pszIcon);
        }
        EXPECT_TRUE(s.Insert(chain, static_cast<ULONG>(batch), parent, Where::End, 0, &err));
      }
      return names;
    };
    std::vector<std::string> top = fill(Store::kRoot, c.count);
    const uint32_t first = s.FirstChild(Store::kRoot);
    std::vector<std::string> kids = first ? fill(first, c.count / 2) : std::vector<std::string>{};
    s.Sort(ByKey, nullptr);
    for (std::vector<std::string>* model : {&top, &kids}) {
      std::stable_sort(
          model->begin(), model->end(),
          [](const std::string& a, const std::string& b) { return a.compare(0, 4, b, 0, 4) < 0; });
    }
    const auto expectLevels = [&] {
      EXPECT_EQ(LevelNames(s, Store::kRoot), top);
      EXPECT_EQ(LevelNames(s, Store::kRoot, true), top);
      if (!first) return;
      EXPECT_EQ(LevelNames(s, first), kids);
      EXPECT_EQ(LevelNames(s, first, true), kids);
    };
    expectLevels();
    s.Sort(ByName, nullptr);
    std::sort(top.begin(), top.end());
    std::sort(kids.begin(), kids.end());
    expectLevels();
    std::vector<RecordHeader*> out;
    s.Clear(&out);
    Release(out, true);
    EXPECT_EQ(plat::cnr::LiveRecords(), base);
  }
}

// A level filled in one go has its nodes one after another in memory, and the sort then
// names each record's node by its place in the level; a level that is so but for one record
// moved must be told apart, at the top small and large (read along the links or through their
// copy) and below a record.
TEST(ContainerStore, SortOfALevelInMemoryOrderButForOneMovedRecord) {
  struct Case {
    const char* what;
    int count;
    int moved;  // the record taken out and put back
    Where where;
  };
  const Case cases[] = {
      {"none moved", 5000, -1, Where::End},
      {"the middle one to the end", 300, 150, Where::End},
      {"the middle one to the end, large", 5000, 2500, Where::End},
      {"the last behind the first", 300, 299, Where::After},
      {"the last behind the first, large", 5000, 4999, Where::After},
      {"one to the front", 300, 100, Where::First},
      {"one to the front, large", 5000, 100, Where::First},
  };
  for (const Case& c : cases) {
    for (const bool below : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (below ? ", below a record" : ", at the top"));
      const size_t base = plat::cnr::LiveRecords();
      Store s(plat::cnr::NewContainerId());
      ERRORID err = 0;
      uint32_t parent = Store::kRoot;
      if (below) {
        ASSERT_TRUE(s.Insert(Chain("p"), 1, Store::kRoot, Where::End, 0, &err));
        parent = s.FirstChild(Store::kRoot);
      }
      auto recs = Vec(Chain(std::string(static_cast<size_t>(c.count), 'x')));
      for (int i = 0; i < c.count; ++i) {
        std::snprintf(reinterpret_cast<Rec*>(recs[static_cast<size_t>(i)])->name, sizeof(Rec::name),
                      "%04d.%05d", static_cast<int>((i * 2654435761u) % 97), i);
      }
      ASSERT_TRUE(s.Insert(recs[0], static_cast<ULONG>(c.count), parent, Where::End, 0, &err));
      std::vector<RecordHeader*> out;
      if (c.moved >= 0) {
        PRECORDCORE r = recs[static_cast<size_t>(c.moved)];
        s.Remove(s.FindRecord(r), &out);
        Release(out, false);
        r->preccNextRecord = nullptr;
        ASSERT_TRUE(s.Insert(r, 1, parent, c.where, s.FirstChild(parent), &err));
      }
      std::vector<std::string> model = LevelNames(s, parent);
      s.Sort(ByKey, nullptr);
      std::stable_sort(model.begin(), model.end(), [](const std::string& a, const std::string& b) {
        return a.compare(0, 4, b, 0, 4) < 0;
      });
      EXPECT_EQ(LevelNames(s, parent), model);
      EXPECT_EQ(LevelNames(s, parent, true), model);
      // A second sort starts from the order the first left.
      s.Sort(ByName, nullptr);
      std::sort(model.begin(), model.end());
      EXPECT_EQ(LevelNames(s, parent), model);
      EXPECT_EQ(LevelNames(s, parent, true), model);
      s.Clear(&out);
      Release(out, true);
      EXPECT_EQ(plat::cnr::LiveRecords(), base);
    }
  }
}

TEST(ContainerStore, PreorderWalkVisitsParentsBeforeChildren) {
  const size_t base = plat::cnr::LiveRecords();
  Store s(plat::cnr::NewContainerId());
  ERRORID err = 0;
  auto top = Vec(Chain("ab"));
  ASSERT_TRUE(s.Insert(top[0], 2, Store::kRoot, Where::End, 0, &err));
  ASSERT_TRUE(s.Insert(Chain("cd"), 2, s.FindRecord(top[0]), Where::End, 0, &err));
  std::string walk;
  for (uint32_t n = s.FirstChild(Store::kRoot); n; n = s.PreorderNext(n)) {
    walk += s.RecordAt(n)->pszIcon[0];
  }
  EXPECT_EQ(walk, "acdb");
  std::vector<RecordHeader*> out;
  s.Clear(&out);
  Release(out, true);
  EXPECT_EQ(plat::cnr::LiveRecords(), base);
}

}  // namespace
