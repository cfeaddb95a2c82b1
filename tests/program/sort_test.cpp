// The three sort orders: the comparators on their own, and the sort commands on a window's
// container, every level of it, stably.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Reached;

using Sort = FailpointTest;

namespace {

// Fields run from the largest unit to the smallest, so a braced list may stop early: {1993, 5, 7}
// leaves the time at zero, which is midnight.
struct Stamp {
  USHORT year;
  UCHAR month, day, hours, minutes, seconds;
};

// Builds a record that is zero except for the keys the comparators read, so a comparator can be
// called without a window or container. The name and its terminator must fit in szFileName,
// because strcpy checks no length.
CNRITEM Record(const char* name, Stamp s = {}, LONG iDirPosition = 0) {
  CNRITEM r{};
  strcpy((char*)r.szFileName, name);
  // CDATE takes the day first and the year last, the reverse of Stamp.
  r.date = CDATE{s.day, s.month, s.year};
  r.time = CTIME{s.hours, s.minutes, s.seconds, 0};
  r.iDirPosition = iDirPosition;
  return r;
}

// Gives the entry a last-write time, in local time as the directory search reports it.
void Touch(const TempTree& t, const std::string& rel, Stamp s) {
  t.SetWriteTime(rel, s.year, s.month, s.day, s.hours, s.minutes, s.seconds);
}

}  // namespace

TEST_F(Sort, ComparatorsOrderEachPairAsTheirKeysSay) {
  struct Case {
    const char* what;
    PFNCNRSORT pfn;
    CNRITEM a, b;
    SHORT expected;
  };
  // Several pairs are picked so that a wrong key would turn the result round. As text "12" comes
  // before "3", but position 3 must precede 12. The byte 0xc3 is 195, above 'z' at 122, yet as a
  // signed char it would be negative and come first. January 2000 follows December 1999 although
  // its month is smaller.
  const Case cases[] = {
      {"upper case first", NameCompare, Record("README"), Record("readme"), -1},
      {"Zeta before alpha", NameCompare, Record("Zeta"), Record("alpha"), -1},
      {"a beginning first", NameCompare, Record("abc"), Record("abcd"), -1},
      {"bytes above 127 last", NameCompare, Record("\xc3\xa9t\xc3\xa9"), Record("zebra"), 1},
      {"same name", NameCompare, Record("same"), Record("same"), 0},
      {"dates", DateCompare, Record("", {1993, 5, 7}), Record("", {1993, 12, 1}), -1},
      {"times of one day", DateCompare, Record("", {1993, 5, 7, 10, 15, 20}),
       Record("", {1993, 5, 7, 10, 15, 6}), 1},
      {"across midnight", DateCompare, Record("", {1992, 12, 31, 23, 59, 58}),
       Record("", {1993, 1, 1, 0, 0, 0}), -1},
      {"a day against a year", DateCompare, Record("", {2000, 1, 31}), Record("", {1999, 12, 1}),
       1},
      {"same date and time", DateCompare, Record("", {2107, 12, 31, 23, 59, 58}),
       Record("", {2107, 12, 31, 23, 59, 58}), 0},
      {"positions, not texts", DirCompare, Record("", {}, 3), Record("", {}, 12), -1},
      {"signed positions", DirCompare, Record("", {}, -5), Record("", {}, 2), -1},
      {"same position", DirCompare, Record("", {}, 7), Record("", {}, 7), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is const and the comparators take pointers to non-const records, so each case
    // works on copies.
    CNRITEM a = c.a;
    CNRITEM b = c.b;
    EXPECT_EQ(c.pfn((PRECORDCORE)&a, (PRECORDCORE)&b, nullptr), c.expected);
    // Swapping the arguments must flip the sign, and a pair of equals must give 0 both ways; a
    // sort needs this consistency.
    EXPECT_EQ(c.pfn((PRECORDCORE)&b, (PRECORDCORE)&a, nullptr), -c.expected);
  }
}

// By name the bytes decide, on every level; by directory order the listing comes back.
TEST_F(Sort, ByNameThenByDirectoryOrderGivesBackTheListing) {
  RunOnTree p([](const TempTree& t) {
    for (const char* name :
         {"b", "A", "a", "C", "Zeta", "alpha", "\xc3\xa9t\xc3\xa9", "abcd", "abc"}) {
      t.File(name);
    }
    for (const char* name : {"Sub/y", "Sub/X", "Sub/Y2"}) t.File(name);
  });
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM sub = ChildNamed(w.hwndCnr, nullptr, "Sub");
  // The order before any sort is the baseline that the directory-order sort has to restore.
  const std::vector<std::string> listing = ChildNames(w.hwndCnr, nullptr);
  const std::vector<std::string> subListing = ChildNames(w.hwndCnr, sub);
  // Here "b" stands before "C", unlike in byte order, so the sort by name has something to change.
  ASSERT_EQ(listing, (std::vector<std::string>{".", "..", "A", "a", "abc", "abcd", "alpha", "b",
                                               "C", "Sub", "Zeta", "\xc3\xa9t\xc3\xa9"}));

  CountCalls("CM_SORTRECORD");
  p.run.Command(w, IDM_SORT_NAME);
  EXPECT_EQ(ChildNames(w.hwndCnr, nullptr),
            (std::vector<std::string>{".", "..", "A", "C", "Sub", "Zeta", "a", "abc", "abcd",
                                      "alpha", "b", "\xc3\xa9t\xc3\xa9"}));
  // Sub is sorted by the same command as the top level: 'X' and 'Y' are below 'y' in byte value.
  EXPECT_EQ(ChildNames(w.hwndCnr, sub), (std::vector<std::string>{".", "..", "X", "Y2", "y"}));

  p.run.Command(w, IDM_SORT_DIRORDER);
  EXPECT_EQ(ChildNames(w.hwndCnr, nullptr), listing);
  EXPECT_EQ(ChildNames(w.hwndCnr, sub), subListing);
  // Two commands make two requests, so one request reorders all the levels checked here.
  EXPECT_EQ(Reached("CM_SORTRECORD"), 2);
}

// By date and time, oldest first; records of the same moment keep the order they had.
TEST_F(Sort, ByDateAndTimeKeepsTheOrderOfTheSameMoment) {
  RunOnTree p([](const TempTree& t) {
    const std::pair<const char*, Stamp> files[] = {
        {"may", {1993, 5, 7, 12, 0, 0}},     {"december", {1993, 12, 1, 0, 0, 0}},
        {"later", {1993, 6, 1, 10, 15, 20}}, {"earlier", {1993, 6, 1, 10, 15, 6}},
        {"newyear", {1993, 1, 1, 0, 0, 0}},  {"eve", {1992, 12, 31, 23, 59, 58}},
        {"tieB", {1995, 3, 3, 3, 3, 2}},     {"tiea", {1995, 3, 3, 3, 3, 2}},
    };
    for (const auto& [name, stamp] : files) {
      t.File(name);
      Touch(t, name, stamp);
    }
    // This comes after the loop because creating a file renews the write time of the directory
    // holding it.
    Touch(t, "", {2020, 1, 1, 0, 0, 0});  // "." and ".." come after the files
  });
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  // tiea is listed before tieB, the order that the first sort by date must keep for their equal
  // stamps.
  ASSERT_EQ(ChildNames(w.hwndCnr, nullptr),
            (std::vector<std::string>{".", "..", "december", "earlier", "eve", "later", "may",
                                      "newyear", "tiea", "tieB"}));
  const std::vector<std::string> byDate = {"eve",   "newyear",  "may",  "earlier",
                                           "later", "december", "tiea", "tieB"};

  p.run.Command(w, IDM_SORT_DATE);
  std::vector<std::string> got = ChildNames(w.hwndCnr, nullptr);
  ASSERT_EQ(got.size(), byDate.size() + 2);
  // The two dot entries are left out of the comparison: ".." is the parent directory, whose time
  // is not set here.
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 8), byDate);

  // After a sort by name tieB stands before tiea, and a sort by date leaves it there.
  p.run.Command(w, IDM_SORT_NAME);
  p.run.Command(w, IDM_SORT_DATE);
  got = ChildNames(w.hwndCnr, nullptr);
  // Six files are older than the tied pair, which therefore takes indexes 6 and 7.
  EXPECT_EQ(got[6], "tieB");
  EXPECT_EQ(got[7], "tiea");
}

TEST_F(Sort, OnlyTheThreeSortCommandsSortAnything) {
  RunOnTree p([](const TempTree& t) { t.Files("", 3); });
  ProgramRun& run = p.run;
  DirWindow& w = p.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  CountCalls("CM_SORTRECORD");
  // The last id equals IDM_SORT_NAME in its low 16 bits, so it would sort by name if the id were
  // cut to a USHORT.
  for (ULONG id : {ULONG(0), ULONG(IDM_SORT_SUB), ULONG(1204), ULONG(IDM_CREATE_NEWWIN),
                   ULONG(0x10000 + IDM_SORT_NAME)}) {
    // SortContainer is called directly because Command is given 16-bit ids here and could not
    // carry 0x10000 + IDM_SORT_NAME.
    OnPeer([&] { SortContainer(w.hwndClient, id); });
  }
  p.run.Command(w, 1204);
  EXPECT_EQ(Reached("CM_SORTRECORD"), 0) << "nothing is sent for another id";
  for (USHORT id : {USHORT(IDM_SORT_NAME), USHORT(IDM_SORT_DATE), USHORT(IDM_SORT_DIRORDER)}) {
    p.run.Command(w, id);
  }
  // The count has run since before the ignored ids, so 3 means one request for each real sort
  // command.
  EXPECT_EQ(Reached("CM_SORTRECORD"), 3);
  EXPECT_EQ(run.desk().TakeStderr(), "");
}
