// Filling a record from a directory search entry: name, date, time and icon.
#include <gtest/gtest.h>

#include <cstring>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;
using plat::testing::failpoints::Reached;

using Record = FailpointTest;

namespace {

// Builds a search entry by hand. The name may hold at most 255 bytes: cchName is a single byte, so
// a longer length would wrap while memcpy still copied the whole name.
FILEFINDBUF3 Entry(const std::string& name, USHORT day, USHORT month, USHORT year, USHORT twosecs,
                   USHORT minutes, USHORT hours) {
  FILEFINDBUF3 ffb;
  memset(&ffb, 0, sizeof ffb);
  ffb.cchName = (UCHAR)name.size();
  memcpy(ffb.achName, name.data(), name.size());
  // The masks match the packed field widths, 5 bits for the day, 4 for the month and 7 for the
  // year, so an oversized value wraps silently: day 32 would become 0.
  ffb.fdateLastWrite.day = day & 31;
  ffb.fdateLastWrite.month = month & 15;
  ffb.fdateLastWrite.year = year & 127;
  ffb.ftimeLastWrite.twosecs = twosecs & 31;
  ffb.ftimeLastWrite.minutes = minutes & 63;
  ffb.ftimeLastWrite.hours = hours & 31;
  ffb.cbFile = 123456;
  ffb.attrFile = FILE_ARCHIVED;
  return ffb;
}

// A record as the container hands it out, with every byte we must not write set to a mark.
CNRITEM MarkedRecord() {
  CNRITEM rec;
  memset(&rec, 0xAA, sizeof rec);
  rec.time.ucReserved = 0x5C;
  return rec;
}

}  // namespace

TEST_F(Record, RecordDateAndTimeAreDecodedFromTheSearchEntry) {
  struct Case {
    USHORT day, month, yearBits, twosecs, minutes, hours;
    UCHAR eDay, eMonth;
    USHORT eYear;
    UCHAR eHours, eMinutes, eSeconds;
  };
  // Years count from 1980 and twosecs counts in steps of two, so 20 gives 2000 and 29 gives 58
  // seconds. 127 is the largest value of seven bits and gives 2107. The inputs run from seconds to
  // hours, the expected times from hours to seconds.
  const Case cases[] = {
      {31, 12, 20, 29, 7, 14, 31, 12, 2000, 14, 7, 58},
      {1, 1, 0, 0, 0, 0, 1, 1, 1980, 0, 0, 0},
      {15, 6, 127, 1, 59, 23, 15, 6, 2107, 23, 59, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eYear);
    FILEFINDBUF3 ffb = Entry("name.txt", c.day, c.month, c.yearBits, c.twosecs, c.minutes, c.hours);
    CNRITEM rec = MarkedRecord();
    ASSERT_TRUE(FillInRecord(&rec, "C:\\nowhere", &ffb, 7));
    EXPECT_EQ(rec.date.day, c.eDay);
    EXPECT_EQ(rec.date.month, c.eMonth);
    EXPECT_EQ(rec.date.year, c.eYear);
    EXPECT_EQ(rec.time.hours, c.eHours);
    EXPECT_EQ(rec.time.minutes, c.eMinutes);
    EXPECT_EQ(rec.time.seconds, c.eSeconds);
    EXPECT_EQ(rec.time.ucReserved, 0x5C);
    EXPECT_EQ(rec.cbFile, 123456u);
    EXPECT_EQ(rec.attrFile, (ULONG)FILE_ARCHIVED);
    EXPECT_EQ(rec.iDirPosition, 7);
    EXPECT_EQ(rec.fSelected, 0xAAAAAAAAu) << "fSelected is not the fill's";
    EXPECT_EQ(rec.rc.cb, 0xAAAAAAAAu);
    // The icon text points into this record's own name buffer, so it follows a later change of the
    // name without being set again.
    EXPECT_EQ(rec.rc.pszIcon, (PSZ)rec.szFileName);
  }
}

TEST_F(Record, RecordNameIsCopiedWholeAndZeroFilledBehind) {
  // 255 is the longest length that cchName can state.
  for (size_t cch : {size_t(1), size_t(12), size_t(255)}) {
    SCOPED_TRACE(cch);
    std::string name(cch, 'q');
    FILEFINDBUF3 ffb = Entry(name, 1, 1, 0, 0, 0, 0);
    ffb.achName[cch] = 'X';  // the search's name is not relied on to be terminated
    CNRITEM rec = MarkedRecord();
    FillInRecord(&rec, "C:", &ffb, 1);
    EXPECT_EQ(Name(&rec), name);
    // Starting at cch covers the terminator, the planted X and the 0xAA marks up to the buffer's
    // end.
    for (size_t i = cch; i < sizeof rec.szFileName; i++) ASSERT_EQ(rec.szFileName[i], 0) << i;
  }
}

TEST_F(Record, RecordWithoutFileIconGetsTheQuestionMarkPointer) {
  // FALSE asks for the shared system pointer instead of a copy, which lets the handles be compared
  // below.
  HPOINTER hptrQuestion = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE);
  ASSERT_NE(hptrQuestion, NULLHANDLE);
  struct Case {
    const char* what;
    std::string dir;
    bool failIcon;
    int cLookups;
  };
  const Case cases[] = {
      {"no icon to be had", "C:\\nowhere", true, 1},
      {"full name longer than 260 is looked up", "C:\\" + std::string(300, 'd'), true, 1},
      // 3 + 4072 + 1 + 20: one character more than the scan's longest path.
      {"full name longer than the scan reads", "C:\\" + std::string(4072, 'd'), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With failIcon unset, no call is made to fail and the lookups are only counted.
    Arm("WinLoadFileIcon", PMERR_RESOURCE_NOT_FOUND, c.failIcon ? -1 : 0, c.failIcon ? 0 : 1000000);
    FILEFINDBUF3 ffb = Entry(std::string(20, 'n'), 1, 1, 0, 0, 0, 0);
    CNRITEM rec = MarkedRecord();
    // A missing icon is not a failure of the fill.
    EXPECT_TRUE(FillInRecord(&rec, c.dir.c_str(), &ffb, 1));
    EXPECT_EQ(rec.rc.hptrIcon, hptrQuestion);
    // The icon is the same in each case, so only this count tells a failed lookup from one never
    // tried.
    EXPECT_EQ(Reached("WinLoadFileIcon"), c.cLookups);
    EXPECT_EQ(Name(&rec), std::string(20, 'n'));
    DisarmAll();
  }
}
