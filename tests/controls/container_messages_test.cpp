// The container's messages as the program relies on them: results and sentinels (0, -1, NULL),
// errors, records shared by two containers (order, parents and emphasis kept apart; freed exactly
// once), CNRINFO and the detail columns.
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "container_harness.h"
#include "controls/container/container_record.h"
#include "kernel/failpoint.h"
#include "message_counts.h"
#include "support/printers.h"

namespace cnr_test {
namespace {

// The query messages answer with this all-ones pointer on an error, while NULL means that there is
// no such record. The two must stay apart: a loop that tests only for NULL would take -1 for a
// record.
const PRECORDCORE kMinusOne = reinterpret_cast<PRECORDCORE>(-1);

// Reads the error from the anchor block of the window, so it suits messages sent on the
// container's own thread. WinGetLastError also resets the stored error, so a second call does not
// see it again. The error number is in the low 16 bits with the severity above it, which is why
// callers mask with 0xFFFF before comparing with a PMERR_ value.
ERRORID LastError(HWND hwnd) { return WinGetLastError(WinQueryAnchorBlock(hwnd)); }

class ContainerMessages : public CnrDesk {};

TEST_F(ContainerMessages, QueryRecordWalksItemOrderWithItsSentinels) {
  Ui([&] {
    Item* a = Add("a");
    Item* b = Add("b");
    Item* c = Add("c");
    Item* b1 = Add("b1", b);
    Item* b2 = Add("b2", b);
    Item* stranger = Alloc(cnr, "x");  // allocated, never inserted here
    // One query: rec and cmd are passed on as they stand, and expect is NULL, a record or -1. For
    // a NULL answer the error is not looked at, so the 0 in those rows is only a filler.
    struct Case {
      const char* what;
      void* rec;
      USHORT cmd;
      void* expect;
      ERRORID error;  // checked when expect is -1
    };
    const Case cases[] = {
        {"first", nullptr, CMA_FIRST, a, 0},
        {"last", nullptr, CMA_LAST, c, 0},
        {"next", a, CMA_NEXT, b, 0},
        {"next at the end", c, CMA_NEXT, nullptr, 0},
        {"next of a child stays in its level", b2, CMA_NEXT, nullptr, 0},
        {"prev", c, CMA_PREV, b, 0},
        {"prev at the start", a, CMA_PREV, nullptr, 0},
        {"first child", b, CMA_FIRSTCHILD, b1, 0},
        {"last child", b, CMA_LASTCHILD, b2, 0},
        {"no children", a, CMA_FIRSTCHILD, nullptr, 0},
        {"parent", b2, CMA_PARENT, b, 0},
        {"no parent", a, CMA_PARENT, nullptr, 0},
        {"a record not held", stranger, CMA_NEXT, kMinusOne, PMERR_INVALID_RECORD},
        {"a null record", nullptr, CMA_NEXT, kMinusOne, PMERR_INVALID_RECORD},
        {"a bad flag", a, 0x0008, kMinusOne, PMERR_INVALID_FLAG},
    };
    for (const Case& k : cases) {
      // Drops an error left by an earlier call, so that the code compared below can only come from
      // this query.
      WinGetLastError(WinQueryAnchorBlock(cnr));
      EXPECT_EQ(PVOIDFROMMR(Query(cnr, k.rec, k.cmd)), k.expect) << k.what;
      if (k.expect == kMinusOne) {
        EXPECT_EQ(LastError(cnr) & 0xFFFF, k.error) << k.what;
      }
    }
    // The stranger belongs to no container's list, so CM_FREERECORD is the message that releases
    // it.
    PRECORDCORE one[] = {reinterpret_cast<PRECORDCORE>(stranger)};
    EXPECT_TRUE(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(one), MPFROMLONG(1)));
  });
}

// Works up to seven records held, using the returned total as the check: 2 from Add, 3 chained
// children, then one behind a sibling and one at the front. The failing insertions in between must
// leave that total alone, or the later 6 and 7 would not come out.
TEST_F(ContainerMessages, InsertRecordAnswersTheCountOrFailsWholly) {
  Ui([&] {
    Item* a = Add("a");
    Item* b = Add("b");
    RECORDINSERT ri{};
    ri.cb = sizeof ri;
    // pRecordOrder holds either a CMA_ constant cast to a pointer or a real sibling record to
    // insert behind; both forms are used in this test.
    ri.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
    ri.cRecordsInsert = 1;
    // A batch of three chained records: the count of all records comes back.
    auto* batch = static_cast<Item*>(PVOIDFROMMR(WinSendMsg(
        cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Item) - sizeof(MINIRECORDCORE)), MPFROMLONG(3))));
    ASSERT_NE(batch, nullptr);
    int n = 0;
    // Follows the links that CM_ALLOCRECORD set up between the records. Casting a record header
    // back to Item relies on rc being the first member of Item.
    for (PMINIRECORDCORE r = &batch->rc; r; r = r->preccNextRecord, ++n) {
      EXPECT_EQ(r->cb, sizeof(MINIRECORDCORE));
      EXPECT_EQ(r->pszIcon, nullptr) << "zero-filled";
      EXPECT_EQ(reinterpret_cast<Item*>(r)->name[0], 0);
      std::snprintf(reinterpret_cast<Item*>(r)->name, 8, "n%d", n % 10);
      r->pszIcon = reinterpret_cast<Item*>(r)->name;
    }
    EXPECT_EQ(n, 3);
    ri.cRecordsInsert = 3;
    ri.pRecordParent = reinterpret_cast<PRECORDCORE>(a);
    // The total covers children too: a and b at the top plus the three new records under a make 5.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(batch), MPFROMP(&ri))), 5);

    struct Case {
      const char* what;
      void* first;
      PRECORDCORE parent;
      PRECORDCORE order;
      ULONG count;
      ERRORID error;
    };
    // Neither record is inserted by the cases below. Both are inserted further down, which also
    // shows that the refusals did not leave them marked as in use.
    Item* fresh = Alloc(cnr, "f");
    Item* stranger = Alloc(cnr, "s");
    const Case cases[] = {
        {"a second insertion of one record", b, nullptr, (PRECORDCORE)CMA_END, 1,
         PMERR_RECORD_IN_USE},
        {"a parent not held", fresh, (PRECORDCORE)stranger, (PRECORDCORE)CMA_END, 1,
         PMERR_INVALID_RECORD},
        {"an order record under another parent", fresh, nullptr, (PRECORDCORE)batch, 1,
         PMERR_INVALID_RECORD},
        {"no record", nullptr, nullptr, (PRECORDCORE)CMA_END, 1, PMERR_INVALID_PARAMETER},
        {"a count of 0", fresh, nullptr, (PRECORDCORE)CMA_END, 0, PMERR_INVALID_PARAMETER},
    };
    for (const Case& k : cases) {
      // Starts from the values that just worked and replaces parent, order and count, so a refusal
      // comes from the field that the case is about.
      RECORDINSERT bad = ri;
      bad.pRecordParent = k.parent;
      bad.pRecordOrder = k.order;
      bad.cRecordsInsert = k.count;
      EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(k.first), MPFROMP(&bad)), nullptr)
          << k.what;
      EXPECT_EQ(LastError(cnr) & 0xFFFF, k.error) << k.what;
    }
    // All or nothing: a chain fresh -> b (already held) leaves fresh out too.
    fresh->rc.preccNextRecord = &b->rc;
    // The copy still names a as the parent, so that is reset. The count of 2 makes the container
    // follow the link from fresh to b, where the insertion has to fail.
    RECORDINSERT two = ri;
    two.pRecordParent = nullptr;
    two.cRecordsInsert = 2;
    EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(fresh), MPFROMP(&two)), nullptr);
    // CMA_NEXT gives -1 for a record that is not held and NULL for a held one at the end, so this
    // query doubles as a test of membership.
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, fresh, CMA_NEXT)), kMinusOne) << "fresh was not inserted";
    // Behind a sibling, and at the front.
    fresh->rc.preccNextRecord = nullptr;
    // The link to b was cut just above, because b is already held and fresh now goes in alone. An
    // order record must lie under the given parent: a is at the top level, hence the NULL parent.
    RECORDINSERT behind = ri;
    behind.pRecordParent = nullptr;
    behind.pRecordOrder = reinterpret_cast<PRECORDCORE>(a);
    behind.cRecordsInsert = 1;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(fresh), MPFROMP(&behind))), 6)
        << std::hex << LastError(cnr);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, a, CMA_NEXT)), fresh);
    // Takes the NULL parent and the count of 1 from the insertion before and changes only the
    // place.
    RECORDINSERT front = behind;
    front.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_FIRST);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(stranger), MPFROMP(&front))), 7);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)), stranger);
  });
}

// Follows the number of live records while two containers let go of them in turn. The baseline is
// taken first, so the checks are differences and do not depend on what is alive already.
TEST_F(ContainerMessages, ASharedRecordIsFreedOnceTheLastContainerLetsGo) {
  const size_t before = plat::cnr::LiveRecords();
  Ui([&] {
    const HWND other = MakeContainer(CCS_MINIRECORDCORE | CCS_EXTENDSEL);
    Item* dir = Add("dir");
    Item* kid = Add("kid", dir);
    // The second container holds the child at its top level: one object, two parents.
    Insert(other, kid, nullptr);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, kid, CMA_PARENT)), dir);
    EXPECT_EQ(PVOIDFROMMR(Query(other, kid, CMA_PARENT)), nullptr);
    // Two and not three: kid is in both containers but is a single object.
    EXPECT_EQ(plat::cnr::LiveRecords(), before + 2);

    // A NULL array with a count of 0 means all records. The answer is the number of records left,
    // so 0 is success here and -1 would be the failure.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE))), 0);
    EXPECT_EQ(plat::cnr::LiveRecords(), before + 1) << "dir freed, kid kept for the other";
    // Reads the record's own memory after the first container released it; this is valid only
    // because the second one still holds it.
    EXPECT_STREQ(kid->name, "kid");
    EXPECT_EQ(PVOIDFROMMR(Query(other, nullptr, CMA_FIRST)), kid);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, kid, CMA_NEXT)), kMinusOne);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(other, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE))), 0);
    EXPECT_EQ(plat::cnr::LiveRecords(), before);
    // Removing again is harmless: nothing is freed twice.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(other, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE))), 0);
    // A destroyed container lets go of its records the same way.
    Item* last = Add("last", nullptr, other);
    Insert(cnr, last, nullptr);
    // The count stays one above the baseline because cnr also holds last. Had the destruction
    // freed it, the query below would return a dangling pointer.
    WinDestroyWindow(other);
    EXPECT_EQ(plat::cnr::LiveRecords(), before + 1);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)), last);
  });
}

TEST_F(ContainerMessages, RemoveRecordTakesChildrenAndRefusesWhatItDoesNotHold) {
  const size_t before = plat::cnr::LiveRecords();
  Ui([&] {
    Item* a = Add("a");
    Item* b = Add("b");
    Add("b1", b);
    Add("b2", b);
    Item* stranger = Alloc(cnr, "s");
    // The held record comes first on purpose. A container that removed records while still
    // checking the list would have lost a before it met the stranger.
    PRECORDCORE bad[] = {reinterpret_cast<PRECORDCORE>(a), reinterpret_cast<PRECORDCORE>(stranger)};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(bad), MPFROM2SHORT(2, CMA_FREE))),
              -1);
    EXPECT_EQ(LastError(cnr) & 0xFFFF, ULONG{PMERR_INVALID_RECORD});
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)), a) << "nothing removed";

    PRECORDCORE one[] = {reinterpret_cast<PRECORDCORE>(b)};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(one), MPFROM2SHORT(1, CMA_FREE))),
              1);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, a, CMA_NEXT)), nullptr);
    // Five records were made: a, b, b1, b2 and the stranger. Naming only b takes its two children
    // along, which leaves a and the stranger, so 2 above the baseline.
    EXPECT_EQ(plat::cnr::LiveRecords(), before + 2) << "b and its children freed";

    // Without CMA_FREE the record stays the caller's, to insert again or to free.
    PRECORDCORE keep[] = {reinterpret_cast<PRECORDCORE>(a)};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(keep), MPFROM2SHORT(1, 0))), 0);
    Insert(cnr, a, nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(keep), MPFROM2SHORT(1, 0))), 0);
    // By now a has been removed without CMA_FREE and the stranger was never inserted, so neither
    // is held and one call can free both.
    PRECORDCORE both[] = {reinterpret_cast<PRECORDCORE>(a),
                          reinterpret_cast<PRECORDCORE>(stranger)};
    EXPECT_TRUE(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(both), MPFROMLONG(2)));
    EXPECT_EQ(plat::cnr::LiveRecords(), before);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, 0x80))), -1)
        << "an unknown flag";
  });
}

TEST_F(ContainerMessages, EmphasisBelongsToOneContainerAndWalksTheWholeTree) {
  Ui([&] {
    const HWND other = MakeContainer(CCS_MINIRECORDCORE | CCS_EXTENDSEL);
    Item* a = Add("a");
    Item* b = Add("b");
    Item* b1 = Add("b1", b);
    Item* c = Add("c");
    // In the second container all four records lie at the top level, although b1 is a child of b
    // in the first.
    for (Item* r : {a, b, b1, c}) Insert(other, r, nullptr);
    // The first half switches the emphasis on or off, the second names the attribute.
    const MPARAM selOn = MPFROM2SHORT(TRUE, CRA_SELECTED);
    // Selected as c, b1, a, against the item order, so that a walk in order of selection would be
    // noticed.
    for (Item* r : {c, b1, a}) {
      EXPECT_TRUE(WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(r), selOn));
    }
    // In item order over the whole tree, whatever order they were selected in.
    std::vector<void*> walk;
    for (void* r = PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST),
                                          MPFROMSHORT(CRA_SELECTED)));
         r; r = PVOIDFROMMR(
                WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(r), MPFROMSHORT(CRA_SELECTED)))) {
      // An error must end the loop here: -1 is not NULL, so it would otherwise be stored and
      // passed on as the next record to start from.
      ASSERT_NE(r, static_cast<void*>(kMinusOne));
      walk.push_back(r);
      // Only four records exist, so a walk that reaches ten is going round in circles; the limit
      // turns an endless loop into a failure.
      ASSERT_LT(walk.size(), 10u);
    }
    EXPECT_EQ(walk, (std::vector<void*>{a, b1, c}));
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(other, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST),
                                     MPFROMSHORT(CRA_SELECTED))),
              nullptr)
        << "selecting a shared record in one container never selects it in another";
    // Although a is selected in cnr, its header shows no attribute. Anything stored there would be
    // seen by both containers, since they share the record.
    EXPECT_EQ(test_support::CraFlags(a->rc.flRecordAttr), test_support::CraFlags(0))
        << "the shared header carries no container's state";

    // Source emphasis on the container itself is no record's.
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPVOID, MPFROM2SHORT(TRUE, CRA_SOURCE)));
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST),
                                     MPFROMSHORT(CRA_SOURCE))),
              nullptr);
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(b), MPFROM2SHORT(TRUE, CRA_SOURCE)));
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST),
                                     MPFROMSHORT(CRA_SOURCE))),
              b);
    // Deselecting shortens the walk; a record not held is an error.
    EXPECT_TRUE(
        WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(b1), MPFROM2SHORT(FALSE, CRA_SELECTED)));
    // Continuing from a, the walk passes b, which has only source emphasis, and b1, which was just
    // deselected, and so arrives at c.
    EXPECT_EQ(
        PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(a), MPFROMSHORT(CRA_SELECTED))),
        c);
    Item* stranger = Alloc(cnr, "s");
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(stranger), selOn));
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(stranger),
                                     MPFROMSHORT(CRA_SELECTED))),
              kMinusOne);
    PRECORDCORE s1[] = {reinterpret_cast<PRECORDCORE>(stranger)};
    WinSendMsg(cnr, CM_FREERECORD, MPFROMP(s1), MPFROMLONG(1));
    WinDestroyWindow(other);
  });
}

// Brings the result down to -1, 0 or 1 before narrowing it, since a cast from int to SHORT could
// lose the sign or turn a large difference into 0. The records are mini records seen through
// PRECORDCORE; the two layouts agree up to and including pszIcon.
SHORT EXPENTRY ByName(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const int c = std::strcmp(a->pszIcon, b->pszIcon);
  return static_cast<SHORT>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

TEST_F(ContainerMessages, SortingOneContainerLeavesTheOtherInItsOrder) {
  Ui([&] {
    const HWND other = MakeContainer(CCS_MINIRECORDCORE);
    // Both levels go in out of order, c, a, b and below c first c2, then c1, so that sorted and
    // unsorted lists differ on either level.
    Item* c = Add("c");
    Item* a = Add("a");
    Item* b = Add("b");
    Item* c2 = Add("c2", c);
    Item* c1 = Add("c1", c);
    for (Item* r : {c, a, b}) Insert(other, r, nullptr);
    Insert(other, c2, c);
    Insert(other, c1, c);
    EXPECT_TRUE(WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(ByName)), MPVOID));
    // Joins the names of one level into a string, so that its order can be compared at a glance. A
    // NULL parent means the top level, which is reached with CMA_FIRST instead of CMA_FIRSTCHILD.
    auto level = [&](HWND h, void* parent) {
      std::string s;
      void* r = PVOIDFROMMR(Query(h, parent, parent ? CMA_FIRSTCHILD : CMA_FIRST));
      for (; r; r = PVOIDFROMMR(Query(h, r, CMA_NEXT))) s += static_cast<Item*>(r)->name;
      return s;
    };
    EXPECT_EQ(level(cnr, nullptr), "abc");
    EXPECT_EQ(level(cnr, c), "c1c2") << "every level is sorted";
    EXPECT_EQ(level(other, nullptr), "cab");
    EXPECT_EQ(level(other, c), "c2c1");
    EXPECT_FALSE(WinSendMsg(cnr, CM_SORTRECORD, MPVOID, MPVOID));
    WinDestroyWindow(other);
  });
}

// Looks at the first letter only, so that many different names compare equal and their order is
// left to the sort.
SHORT EXPENTRY ByFirstLetter(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const int c = a->pszIcon[0] - b->pszIcon[0];
  return static_cast<SHORT>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

// Records that compare equal keep their order, on every level, in runs long enough that an
// unstable sort would mix them.
TEST_F(ContainerMessages, SortingKeepsTheOrderOfRecordsThatCompareEqual) {
  Ui([&] {
    constexpr int kRecs = 600;
    Item* parent = Add("p");
    for (int i = 0; i < kRecs; i++) {
      char name[16];
      // The letters go round c, a, b while the numbers fall: c599, a598, b597, c596. Each letter
      // gets 200 records whose insertion order runs against their name order. The three digits
      // make comparing the strings the same as comparing the numbers.
      snprintf(name, sizeof name, "%c%03d", "cab"[i % 3], kRecs - 1 - i);
      Add(name);
      Add(name, parent);
    }
    EXPECT_TRUE(
        WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(ByFirstLetter)), MPVOID));
    for (void* level : {static_cast<void*>(nullptr), static_cast<void*>(parent)}) {
      std::string prev;
      int count = 0;
      void* r = PVOIDFROMMR(Query(cnr, level, level ? CMA_FIRSTCHILD : CMA_FIRST));
      for (; r; r = PVOIDFROMMR(Query(cnr, r, CMA_NEXT))) {
        const std::string name = static_cast<Item*>(r)->name;
        // The parent itself lies at the top level beside the 600 records, and is left out so that
        // both levels can be checked for the same count.
        if (name == "p") continue;
        if (!prev.empty() && prev[0] == name[0]) {
          EXPECT_LT(name, prev) << "within a letter the numbers fall, as they were inserted";
        } else if (!prev.empty()) {
          // At a change of letter the new one must be greater, which also rules out a letter whose
          // records are split into two runs.
          EXPECT_LT(prev[0], name[0]);
        }
        prev = name;
        count++;
      }
      EXPECT_EQ(count, kRecs);
    }
  });
}

TEST_F(ContainerMessages, SetCnrInfoChangesOnlyTheSelectedFields) {
  Ui([&] {
    // Static because the container keeps the pointer, so the text has to outlive this function.
    static char title[] = "Title";
    CNRINFO ci{};
    ci.cb = sizeof ci;
    ci.pszCnrTitle = title;
    ci.flWindowAttr = CV_DETAIL | CA_CONTAINERTITLE;
    ci.xVertSplitbar = 150;
    ci.cyLineSpacing = 7;
    EXPECT_TRUE(
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_CNRTITLE | CMA_FLWINDOWATTR)));
    CNRINFO q{};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&q), MPFROMSHORT(sizeof q))),
              LONG{sizeof q});
    EXPECT_EQ(q.pszCnrTitle, title) << "the pointer is kept, not the text";
    EXPECT_EQ(q.flWindowAttr, ci.flWindowAttr);
    EXPECT_NE(q.xVertSplitbar, 150) << "not selected, not changed";
    EXPECT_NE(q.cyLineSpacing, 7);

    // Another view is put into the structure but not selected in the message, so the details view
    // set before must survive while the split bar moves.
    ci.flWindowAttr = CV_ICON;
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_XVERTSPLITBAR)));
    EXPECT_TRUE(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&q), MPFROMSHORT(sizeof q)));
    EXPECT_EQ(q.xVertSplitbar, 150);
    EXPECT_EQ(test_support::ViewFlags(q.flWindowAttr),
              test_support::ViewFlags(CV_DETAIL | CA_CONTAINERTITLE));

    // A short buffer gets only its size; the rest is not written.
    Add("a");
    Item* b = Add("b");
    Add("b1", b);
    // Larger than the structure and filled with a pattern, so that the first byte after the 8
    // requested ones shows whether more was written.
    unsigned char buf[sizeof(CNRINFO) + 8];
    std::memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(buf), MPFROMSHORT(8))), 8);
    EXPECT_EQ(buf[8], 0xAB);
    EXPECT_TRUE(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&q), MPFROMSHORT(sizeof q)));
    // These are a, b and b1; a count of the top level alone would give 2.
    EXPECT_EQ(q.cRecords, 3u) << "every record, at every level";

    EXPECT_FALSE(WinSendMsg(cnr, CM_SETCNRINFO, MPVOID, MPFROMLONG(CMA_CNRTITLE)));
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(0x80000000)));
    EXPECT_FALSE(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&q), MPFROMSHORT(0)));
    ci.pFieldInfoLast = reinterpret_cast<PFIELDINFO>(buf + 16);  // not one of its columns
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_PFIELDINFOLAST)));
  });
}

// Takes columns through their whole life and checks that the two ways of release do not overlap: a
// column that is held can't be freed directly, and one that was never inserted can't be removed.
TEST_F(ContainerMessages, DetailColumnsAreAllocatedInsertedQueriedAndFreed) {
  const size_t before = plat::cnr::LiveFields();
  Ui([&] {
    EXPECT_EQ(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(0), MPVOID), nullptr);
    AddColumns();
    EXPECT_EQ(plat::cnr::LiveFields(), before + 4);
    auto* first = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST))));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(static_cast<char*>(first->pTitleData), "Icon");
    EXPECT_EQ(PVOIDFROMMR(
                  WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(first), MPFROMSHORT(CMA_NEXT))),
              nameColumn);
    // A column given twice is refused.
    FIELDINFOINSERT fii{sizeof(FIELDINFOINSERT), reinterpret_cast<PFIELDINFO>(CMA_END), TRUE, 1};
    EXPECT_EQ(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii)), nullptr);
    // One that was never inserted is freed by CM_FREEDETAILFIELDINFO.
    auto* spare = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), MPVOID)));
    PFIELDINFO held[] = {first};
    EXPECT_FALSE(WinSendMsg(cnr, CM_FREEDETAILFIELDINFO, MPFROMP(held), MPFROMSHORT(1)));
    PFIELDINFO loose[] = {spare};
    // Must fail without freeing the column despite CMA_FREE, because the next call still frees it.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, MPFROMP(loose),
                                    MPFROM2SHORT(1, CMA_FREE))),
              -1);
    EXPECT_TRUE(WinSendMsg(cnr, CM_FREEDETAILFIELDINFO, MPFROMP(loose), MPFROMSHORT(1)));
    // All removed and freed; the split bar's column is forgotten with them.
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, MPVOID, MPFROM2SHORT(0, CMA_FREE))),
        0);
    CNRINFO q{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&q), MPFROMSHORT(sizeof q));
    EXPECT_EQ(q.pFieldInfoLast, nullptr);
    EXPECT_EQ(q.cFields, 0u);
  });
  EXPECT_EQ(plat::cnr::LiveFields(), before);
}

TEST_F(ContainerMessages, InvalidateIsHarmlessForRecordsItDoesNotHold) {
  Ui([&] {
    const HWND other = MakeContainer(CCS_MINIRECORDCORE);
    // Held by the other container only, so cnr is asked to redraw a record that it does not know,
    // which still counts as success.
    Item* mine = Add("mine", nullptr, other);
    PRECORDCORE list[] = {reinterpret_cast<PRECORDCORE>(mine)};
    EXPECT_TRUE(
        WinSendMsg(cnr, CM_INVALIDATERECORD, MPFROMP(list), MPFROM2SHORT(1, CMA_TEXTCHANGED)));
    EXPECT_TRUE(WinSendMsg(cnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0)));
    // A count of 1 with no array is refused, whereas a count of 0 with no array, just above, is
    // accepted.
    EXPECT_FALSE(WinSendMsg(cnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(1, 0)));
    WinDestroyWindow(other);
  });
}

// Arms one message at a time and checks the answer, the error and the contents of the container. A
// round ends with the container emptied, because the next one adds its own a and expects it to be
// first.
TEST_F(ContainerMessages, FailpointsFailWithTheirErrorAndChangeNothing) {
  struct Case {
    const char* name;
    ULONG msg;
    bool minusOne;  // the message's failure is -1 rather than 0
  };
  const Case cases[] = {
      {"CM_INSERTRECORD", CM_INSERTRECORD, false},
      {"CM_QUERYRECORD", CM_QUERYRECORD, true},
      {"CM_ALLOCRECORD", CM_ALLOCRECORD, false},
      {"CM_REMOVERECORD", CM_REMOVERECORD, true},
  };
  for (const Case& k : cases) {
    Ui([&] {
      Item* a = Add("a");
      Item* b = Alloc(cnr, "b");
      RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 1};
      // These suit the insertion; the branches below replace them for the other messages. The
      // parameters are valid in all four cases, so the failure can only come from the failpoint.
      MPARAM mp1 = MPFROMP(b), mp2 = MPFROMP(&ri);
      if (k.msg == CM_QUERYRECORD) {
        mp1 = MPVOID;
        mp2 = MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER);
      } else if (k.msg == CM_ALLOCRECORD) {
        mp1 = MPFROMLONG(4);
        mp2 = MPFROMLONG(1);
      } else if (k.msg == CM_REMOVERECORD) {
        mp1 = MPVOID;
        // Asks for all records to go, so a removal that went ahead in spite of the failpoint would
        // show in the query for a below.
        mp2 = MPFROM2SHORT(0, CMA_FREE);
      }
      plat::failpoint::Arm(k.name, 0x1234, 1);
      const MRESULT r = WinSendMsg(cnr, k.msg, mp1, mp2);
      // Has to come before the checks, which send CM_QUERYRECORD themselves, and that is one of
      // the messages that can be armed.
      plat::failpoint::DisarmAll();
      EXPECT_EQ(PVOIDFROMMR(r), k.minusOne ? static_cast<void*>(kMinusOne) : nullptr) << k.name;
      EXPECT_EQ(LastError(cnr), 0x1234u) << k.name;
      EXPECT_EQ(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)), a) << k.name;
      EXPECT_EQ(PVOIDFROMMR(Query(cnr, a, CMA_NEXT)), nullptr) << k.name;
      WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
      // In no case does b get inserted, so removing all records does not reach it and it is freed
      // separately.
      PRECORDCORE fb[] = {reinterpret_cast<PRECORDCORE>(b)};
      WinSendMsg(cnr, CM_FREERECORD, MPFROMP(fb), MPFROMLONG(1));
    });
  }
}

TEST_F(ContainerMessages, AnotherThreadGetsItsAnswersAndErrorsInItsOwnAnchorBlock) {
  Item* a = nullptr;
  Item* stranger = nullptr;
  Ui([&] {
    a = Add("a");
    stranger = Alloc(cnr, "s");
  });
  // Filled by the second thread and read only after join, which gives the needed ordering without
  // a lock.
  struct Seen {
    void* first = nullptr;
    void* bad = nullptr;
    ERRORID badError = 0;
    MRESULT dup = nullptr;
    ERRORID dupError = 0;
  } seen;
  std::thread t([&] {
    // A thread needs its own anchor block and message queue before it can send window messages.
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    seen.first = PVOIDFROMMR(
        WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    seen.bad = PVOIDFROMMR(
        WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(stranger), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
    // Uses the thread's own hab and not LastError, which would look in the anchor block of the
    // container's window. Reading it here also clears it before the next failing message.
    seen.badError = WinGetLastError(hab);
    RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 1};
    // The record is already held, so this fails with PMERR_RECORD_IN_USE and the answer is NULL.
    seen.dup = WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(a), MPFROMP(&ri));
    seen.dupError = WinGetLastError(hab);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  t.join();
  EXPECT_EQ(seen.first, a);
  EXPECT_EQ(seen.bad, static_cast<void*>(kMinusOne));
  EXPECT_EQ(seen.badError & 0xFFFF, ULONG{PMERR_INVALID_RECORD});
  EXPECT_EQ(seen.dup, nullptr);
  EXPECT_EQ(seen.dupError & 0xFFFF, ULONG{PMERR_RECORD_IN_USE});
  Ui([&] {
    PRECORDCORE s1[] = {reinterpret_cast<PRECORDCORE>(stranger)};
    EXPECT_TRUE(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(s1), MPFROMLONG(1)));
  });
}

// A population thread's record allocation is answered on its own thread: it neither waits for the
// container's thread nor wakes it. Shown with the container's thread kept busy until the
// allocation is back; the answer, its errors and the record layout are as from the procedure.
TEST_F(ContainerMessages, AnAllocationFromAnotherThreadNeedsNoServingThread) {
  std::promise<void> allocated;
  struct Seen {
    Item* rec = nullptr;
    // Starts as a value that is not NULL, so that the NULL expected later proves that the answer
    // was really stored.
    Item* none = reinterpret_cast<Item*>(1);
    ERRORID noneError = 0;
  } seen;
  const plat::testing::MessageCounts before = plat::testing::CountedMessages();
  // A future taken from a promise never reports deferred, so ready can only come from the wait on
  // the container's thread. That wait is limited to ten seconds: if an allocation needed that
  // thread, the test would fail after the limit and not hang.
  std::future_status busyUi = std::future_status::deferred;
  std::thread t([&] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    seen.rec = static_cast<Item*>(PVOIDFROMMR(WinSendMsg(
        cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Item) - sizeof(MINIRECORDCORE)), MPFROMLONG(2))));
    seen.none = static_cast<Item*>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(4), MPFROMLONG(0))));
    seen.noneError = WinGetLastError(hab);
    // Signalled after both allocations but before the queue is destroyed, so that the wait covers
    // the allocations and not the thread's shutdown.
    allocated.set_value();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  // The container's thread serves nothing until the allocations are back (or the guard runs out).
  Ui([&] { busyUi = allocated.get_future().wait_for(std::chrono::seconds(10)); },
     /*waitIdle=*/false);
  t.join();
  EXPECT_EQ(busyUi, std::future_status::ready)
      << "the allocation waited for the container's thread";
  ASSERT_NE(seen.rec, nullptr);
  EXPECT_EQ(seen.rec->rc.cb, sizeof(MINIRECORDCORE));
  ASSERT_NE(seen.rec->rc.preccNextRecord, nullptr);
  EXPECT_EQ(seen.rec->rc.preccNextRecord->preccNextRecord, nullptr);
  EXPECT_EQ(seen.none, nullptr);
  EXPECT_EQ(seen.noneError & 0xFFFF, ULONG{PMERR_INVALID_PARAMETER});
  const plat::testing::MessageCounts after = plat::testing::CountedMessages();
  // Both allocation messages count, the refused one for 0 records as well, and neither may appear
  // among the sends across threads.
  EXPECT_EQ(after.answeredInPlace - before.answeredInPlace, 2u);
  EXPECT_EQ(after.crossThreadSends, before.crossThreadSends);
  // The records are the container's like any others: inserted and freed on its thread.
  Ui([&] {
    // The count of 2 matches the chain allocated on the other thread, whose first record is passed
    // and whose second is found through its link.
    RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 2};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(seen.rec), MPFROMP(&ri))), 2);
    EXPECT_EQ(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)), seen.rec);
    WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
  });
}

}  // namespace
}  // namespace cnr_test
