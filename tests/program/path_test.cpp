// The full path of a record, built from its parents in one container.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;
using plat::testing::failpoints::Reached;

using Path = FailpointTest;

namespace {

// The path FullyQualify leaves in a 261-byte buffer, and whether it calls it complete.
struct Qualified {
  BOOL fComplete = FALSE;
  std::string path;
  bool operator==(const Qualified&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Qualified& q) {
  return os << (q.fComplete ? "complete " : "incomplete ") << q.path;
}

Qualified Qualify(std::string base, HWND hwndCnr, PCNRITEM pci) {
  return OnPeer([&] {
    char sz[CB_PATH + 8];
    memset(sz, 'Z', sizeof sz);
    strcpy(sz, base.c_str());
    Qualified q;
    q.fComplete = FullyQualify(sz, hwndCnr, pci);
    EXPECT_EQ(sz[CB_PATH], 'Z');
    q.path = sz;
    return q;
  });
}

}  // namespace

TEST_F(Path, FullPathOfARecordFromItsParents) {
  RunOnTree on([](const TempTree& t) { t.File("A/B/C/leaf"); });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  const std::string& dir = on.dir;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM a = ChildNamed(w.hwndCnr, nullptr, "A");
  PCNRITEM b = ChildNamed(w.hwndCnr, a, "B");
  PCNRITEM c = ChildNamed(w.hwndCnr, b, "C");
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));

  EXPECT_EQ(Qualify(dir, w.hwndCnr, a), (Qualified{TRUE, dir + "\\A"}));
  // A window on the root of the drive.
  EXPECT_EQ(Qualify("C:", w.hwndCnr, a), (Qualified{TRUE, "C:\\A"}));

  Arm("CM_QUERYRECORD", ERROR_ACCESS_DENIED, 1, INT_MAX);
  EXPECT_EQ(Qualify(dir, w.hwndCnr, c), (Qualified{TRUE, dir + "\\A\\B\\C"}));
  EXPECT_EQ(Reached("CM_QUERYRECORD"), 3);

  // B's parent cannot be had: B and A add nothing, C still does.
  Arm("CM_QUERYRECORD", PMERR_INVALID_RECORD, 1, 1);
  Qualified result;
  std::thread th([&] { result = Qualify(dir, w.hwndCnr, c); });
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "FullyQualify... CM_QUERYRECORD RC(100F)");
  run.desk().DismissMessageBox();
  th.join();
  EXPECT_EQ(result, (Qualified{FALSE, dir + "\\C"})) << "a path without B and A is not complete";
  DisarmAll();

  ASSERT_TRUE(run.desk().WaitFor([&] { return run.desk().MessageBoxes().empty(); }, kWaitMs));

  // A path that would not fit 260 characters is refused, never cut.
  std::string longBase = "C:\\" + std::string(252, 'l');
  std::thread th2([&] { result = Qualify(longBase, w.hwndCnr, c); });
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "FullyQualify path longer than 260 characters for C");
  run.desk().DismissMessageBox();
  th2.join();
  EXPECT_EQ(result, (Qualified{FALSE, ""}));
  // Exactly 260 characters still fit.
  std::string fullBase = "C:\\" + std::string(CCHMAXPATH - 3 - 6, 'l');
  EXPECT_EQ(Qualify(fullBase, w.hwndCnr, c), (Qualified{TRUE, fullBase + "\\A\\B\\C"}));
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}
