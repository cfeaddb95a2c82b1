// The window's directory: from the command line or the current drive and directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::TestDesktop;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;

using StartDirectory = FailpointTest;

TEST_F(StartDirectory, CommandLineDirectoryLosesOneTrailingSeparator) {
  // 3 + 257 gives 260 characters, the longest path that fits a 261-byte buffer with its
  // terminator.
  const std::string s260 = "C:\\" + std::string(257, 'p');
  struct Case {
    std::string in, out;
  };
  // Only one separator goes, so a doubled one leaves the other behind. s260 with a separator has
  // 261 characters and fits the buffer only because the last one is dropped.
  const Case cases[] = {
      {"C:\\", "C:"},
      {"C:\\OS2\\", "C:\\OS2"},
      {"C:\\OS2\\\\", "C:\\OS2\\"},
      {"\\", ""},
      {"", ""},
      {"OS2", "OS2"},
      {"c:\\Mixed", "c:\\Mixed"},
      {s260 + "\\", s260},
      {s260, s260},
      // "/" is a separator as much as "\\": one of either goes.
      {"/tmp/x/", "/tmp/x"},
      {"/tmp/x//", "/tmp/x/"},
      {"/tmp/x\\/", "/tmp/x\\"},
      {"C:\\OS2/", "C:\\OS2"},
      {"/", ""},
      {"/tmp/x", "/tmp/x"},
      {s260 + "/", s260},
  };
  for (const Case& c : cases) {
    char sz[CB_PATH + 8];
    // The filling makes two mistakes visible: a missing terminator would bring Z's into the
    // result, and a write past the path buffer would change the guard byte at CB_PATH.
    memset(sz, 'Z', sizeof sz);
    UseCmdLineDirectory(sz, c.in.c_str());
    EXPECT_EQ(std::string(sz), c.out) << "in: " << c.in;
    EXPECT_EQ(sz[CB_PATH], 'Z') << "nothing beyond the 261 bytes is written";
  }
}

TEST_F(StartDirectory, CurrentDirectoryComesFromTheCurrentDriveAndDirectory) {
  TempTree t;
  t.Dir("work/sub");
  struct Case {
    const char* what;
    std::string cwd;
    const char* failing;
    std::string expected;
    std::string report;
  };
  // The two failures end differently: without the current disk the full path still comes back and
  // nothing is reported, while without the current directory the result is the root, with a
  // message.
  const Case cases[] = {
      {"a directory", t.Path("work/sub"), nullptr, ProgramPath(t.Path("work/sub")), ""},
      {"the root", "/", nullptr, "C:", ""},
      {"no current disk", t.Path("work"), "DosQueryCurrentDisk", ProgramPath(t.Path("work")), ""},
      {"no current directory", t.Path("work"), "DosQueryCurrentDir",
       "C:", "DosQueryCurrentDir RC(F). Using Root Directory."},
  };
  // The working directory belongs to the whole process, so it is noted here and restored after the
  // loop, before other tests run.
  char szOldCwd[4096];
  ASSERT_NE(getcwd(szOldCwd, sizeof szOldCwd), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chdir(c.cwd.c_str()), 0);
    TestDesktop desk;
    desk.CaptureStderr();
    std::string got;
    std::string report;
    RunUi(
        desk,
        [&] {
          // Armed inside the job, right before the call under test, so that starting the desktop
          // cannot use up the single failure. The report shows the code in hexadecimal:
          // ERROR_INVALID_DRIVE is 15, hence RC(F).
          if (c.failing) Arm(c.failing, ERROR_INVALID_DRIVE, 1);
          char sz[CB_PATH];
          memset(sz, 'Z', sizeof sz);
          GetCurrentDirectory(sz);
          got = sz;
        },
        [&](const std::string& text) { report = text; });
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(desk.TakeStderr(), c.report.empty() ? "" : "\n" + c.report);
    // The fixture disarms only when the whole test ends; without this a failpoint could carry over
    // into the next case.
    DisarmAll();
  }
  ASSERT_EQ(chdir(szOldCwd), 0);
}

TEST_F(StartDirectory, TrailingSlashOfTheArgumentLeavesTitleAndNewWindowsWithoutIt) {
  TempTree t;
  t.File("sub/f");
  ProgramRun run({t.root() + "/"});
  DirWindow w = run.WaitFilled(t.root());
  ASSERT_NE(w.hwndFrame, NULLHANDLE) << "title TALVERO [" << t.root() << "]";
  // The child's path is built from the parent's. A slash left on the parent would show up here as
  // "/\sub" in the title.
  DirWindow sub = run.OpenChild(w, "sub");
  ASSERT_NE(sub.hwndFrame, NULLHANDLE) << "title TALVERO [" << t.root() << "\\sub]";
  EXPECT_EQ(ChildNames(sub.hwndCnr, nullptr), (std::vector<std::string>{".", "..", "f"}));
  EXPECT_EQ(run.desk().TakeStderr(), "");
}
