// The disk scan of a window's directory tree, on fixture trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;
using plat::testing::failpoints::DisarmAll;
using plat::testing::failpoints::Reached;

using ScanTest = FailpointTest;

// A holds B and E, B holds D. Making the k-th directory read fail empties exactly the directory
// read k-th, which shows the order A, B, D, E: each directory's subtree before its next sibling.
TEST_F(ScanTest, DirectoriesAreReadDepthFirstInSearchOrder) {
  struct Case {
    int skip;
    const char* emptied;
  };
  const Case cases[] = {{1, "B"}, {2, "B/D"}, {3, "E"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emptied);
    RunOnTree on([&](const TempTree& t) {
      t.File("B/D/d1");
      t.File("E/e1");
      Arm("DosFindFirst", ERROR_ACCESS_DENIED, 1, c.skip);
    });
    ProgramRun& run = on.run;
    const DirWindow& w = on.w;
    ASSERT_NE(w.hwndFrame, NULLHANDLE);

    PCNRITEM b = ChildNamed(w.hwndCnr, nullptr, "B");
    PCNRITEM e = ChildNamed(w.hwndCnr, nullptr, "E");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(e, nullptr);
    PCNRITEM d = ChildNamed(w.hwndCnr, b, "D");
    std::string emptied = c.emptied;
    EXPECT_EQ(ChildNames(w.hwndCnr, e).size(), emptied == "E" ? 0u : 3u);
    if (emptied == "B") {
      EXPECT_TRUE(Children(w.hwndCnr, b).empty());
    } else {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(ChildNames(w.hwndCnr, d).size(), emptied == "B/D" ? 0u : 3u);
    }
    EXPECT_TRUE(run.desk().MessageBoxes().empty()) << "a failed search is no error";
    run.PostClose(w);
    EXPECT_EQ(run.Join(), 0);
    DisarmAll();
  }
}

TEST_F(ScanTest, EntriesComeInBatchesOfAHundredNumberedPerDirectory) {
  RunOnTree on([&](const TempTree& t) {
    t.Files("", 247);  // with ".", ".." and "sub": 250 entries
    t.Files("sub", 2);
    CountCalls("CM_INSERTRECORD");
    CountCalls("DosFindNext");
  });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);

  std::vector<PCNRITEM> top = Children(w.hwndCnr, nullptr);
  ASSERT_EQ(top.size(), 250u);
  for (size_t i = 0; i < top.size(); i++) EXPECT_EQ(top[i]->iDirPosition, (LONG)i + 1) << i;
  EXPECT_EQ(Name(top[0]), ".");
  EXPECT_EQ(Name(top[1]), "..");
  EXPECT_EQ(Name(top[2]), "f0000");
  EXPECT_EQ(Name(top[249]), "sub");

  std::vector<PCNRITEM> sub = Children(w.hwndCnr, top[249]);
  ASSERT_EQ(sub.size(), 4u);
  for (size_t i = 0; i < sub.size(); i++) EXPECT_EQ(sub[i]->iDirPosition, (LONG)i + 1);

  // Top: batches of 100, 100 and 50, and a last search call that finds no more; sub: one batch.
  EXPECT_EQ(Reached("CM_INSERTRECORD"), 4);
  EXPECT_EQ(Reached("DosFindNext"), 4);
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

TEST_F(ScanTest, DotEntriesAndDotDirectoriesAreListedButNeverRead) {
  RunOnTree on([&](const TempTree& t) {
    t.File(".dotdir/inner");
    t.File("sub/x");
    t.File(".dotfile");
    CountCalls("DosFindFirst");
  });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);

  EXPECT_EQ(ChildNames(w.hwndCnr, nullptr),
            (std::vector<std::string>{".", "..", ".dotdir", ".dotfile", "sub"}));
  PCNRITEM dotdir = ChildNamed(w.hwndCnr, nullptr, ".dotdir");
  ASSERT_NE(dotdir, nullptr);
  EXPECT_TRUE(dotdir->attrFile & FILE_DIRECTORY);
  EXPECT_TRUE(Children(w.hwndCnr, dotdir).empty());
  PCNRITEM sub = ChildNamed(w.hwndCnr, nullptr, "sub");
  EXPECT_EQ(ChildNames(w.hwndCnr, sub), (std::vector<std::string>{".", "..", "x"}));
  for (PCNRITEM pci : Children(w.hwndCnr, sub)) EXPECT_TRUE(Children(w.hwndCnr, pci).empty());
  EXPECT_EQ(Reached("DosFindFirst"), 2) << "only the window's directory and sub are read";
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

TEST_F(ScanTest, HostileNamesBecomeRecordsWithTheirOwnBytes) {
  const std::vector<std::string> names = {
      "new\nline",           "\x1b[31mred", " lead",
      "tab\tname",           "bad\xff\xfe", "bidi\xe2\x80\xaeoverride",
      std::string(255, 'n'), "%s%n%x"};
  RunOnTree on([&](const TempTree& t) {
    for (const auto& n : names) t.File(n);
    t.File("back\\slash/inside");
  });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);

  std::vector<PCNRITEM> top = Children(w.hwndCnr, nullptr);
  std::set<std::string> got;
  PCNRITEM back = nullptr;
  for (PCNRITEM pci : top) {
    got.insert(Name(pci));
    if (Name(pci).rfind("back", 0) == 0) back = pci;
  }
  for (const auto& n : names)
    EXPECT_TRUE(got.count(n)) << "missing " << ::testing::PrintToString(n);
  EXPECT_EQ(top.size(), names.size() + 3);
  // The name with a backslash is its own record, and the directory is read through its path.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Name(back).find('\\'), std::string::npos);
  EXPECT_EQ(ChildNames(w.hwndCnr, back), (std::vector<std::string>{".", "..", "inside"}));
  EXPECT_TRUE(run.desk().MessageBoxes().empty());
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.desk().TakeStderr(), "");
}

TEST_F(ScanTest, ClosingDuringTheScanStopsReadingFurtherDirectories) {
  TempTree t;
  for (int i = 0; i < 400; i++) t.Files("d" + std::to_string(i), 2);
  const std::string dir = ProgramPath(t.root());
  CountCalls("DosFindFirst");
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitWindowCount(1));
  DirWindow w = run.Windows()[0];
  ASSERT_TRUE(run.desk().WaitFor([] { return Reached("DosFindFirst") >= 20; }, kWaitMs));

  run.SendClose(w);
  int cAtClose = Reached("DosFindFirst");
  ASSERT_TRUE(run.desk().WaitFor([&] { return run.IsWindowGone(w.hwndFrame); }, kWaitMs));
  EXPECT_LE(Reached("DosFindFirst"), cAtClose + 1) << "at most the directory being entered";
  EXPECT_LT(Reached("DosFindFirst"), 401);
  EXPECT_EQ(run.Join(), 0);
}

// W holds P and Q; P holds a_dir, 200 files and z_dir. P's second batch fails: its later
// entries are missing, a_dir (inserted before) is still read, and Q after it.
TEST_F(ScanTest, InsertionFailureInTheMiddleOfADirectory) {
  TempTree t;
  t.File("P/a_dir/inner");
  t.Files("P", 200);
  t.File("P/z_dir/inner");
  t.File("Q/q1");
  const std::string dir = ProgramPath(t.root());
  Arm("CM_INSERTRECORD", PMERR_NO_MEMORY, 1, 2);  // W's batch, P's first, then P's second
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "InsertRecords CM_INSERTRECORD RC(1008)");
  run.desk().DismissMessageBox();

  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  PCNRITEM p = ChildNamed(w.hwndCnr, nullptr, "P");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> pNames = ChildNames(w.hwndCnr, p);
  ASSERT_EQ(pNames.size(), 100u);
  EXPECT_EQ(pNames[2], "a_dir");
  EXPECT_EQ(pNames[99], "f0096");
  EXPECT_EQ(ChildNames(w.hwndCnr, ChildNamed(w.hwndCnr, p, "a_dir")),
            (std::vector<std::string>{".", "..", "inner"}));
  EXPECT_EQ(ChildNames(w.hwndCnr, ChildNamed(w.hwndCnr, nullptr, "Q")),
            (std::vector<std::string>{".", "..", "q1"}));
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.desk().TakeStderr(), "\nInsertRecords CM_INSERTRECORD RC(1008)");
}

TEST_F(ScanTest, OverlongPathIsReportedAndTheScanGoesOn) {
  TempTree t;
  // Nested directories, the deepest named so that its search pattern is one character too long.
  std::string rel = "deep";
  while (ProgramPath(t.Path(rel)).size() + 1 + 20 + 4 < CB_SCANPATH)
    rel += "/" + std::string(20, 'x');
  rel += "/" + std::string(CB_SCANPATH - 5 - ProgramPath(t.Path(rel)).size(), 'y');
  ASSERT_EQ(ProgramPath(t.Path(rel)).size() + 4, (size_t)CB_SCANPATH);
  t.Dir(rel);
  t.File("zz/z1");
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "ProcessDirectory 1 path too long, not read (standard error names it)");
  run.desk().DismissMessageBox();
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_EQ(ChildNames(w.hwndCnr, ChildNamed(w.hwndCnr, nullptr, "zz")),
            (std::vector<std::string>{".", "..", "z1"}));
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.desk().TakeStderr(),
            "\nProcessDirectory path too long, not read: " + ProgramPath(t.Path(rel)) +
                "\nProcessDirectory 1 path too long, not read (standard error names it)");
}

// ---------------------------------------------------------------- unreadable directory

namespace {

// ok and z are read; locked may not be: it is shown, empty, and nothing is reported.
int UnreadableScenario(const std::string& root) {
  const std::string dir = ProgramPath(root);
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  if (w.hwndFrame == NULLHANDLE) return 10;
  PCNRITEM locked = ChildNamed(w.hwndCnr, nullptr, "locked");
  if (locked == nullptr) return 11;
  if (!Children(w.hwndCnr, locked).empty()) return 12;
  if (ChildNames(w.hwndCnr, ChildNamed(w.hwndCnr, nullptr, "ok")).size() != 3) return 13;
  if (ChildNames(w.hwndCnr, ChildNamed(w.hwndCnr, nullptr, "z")).size() != 3) return 14;
  if (!run.desk().MessageBoxes().empty()) return 15;
  run.PostClose(w);
  if (run.Join() != 0) return 16;
  if (!run.desk().TakeStderr().empty()) return 17;
  return 0;
}

}  // namespace

// Run by UnreadableDirectory in a child without privileges (root reads everything). A helper,
// not a test of its own: DISABLED_ keeps it out of every ordinary run and out of ctest's list.
TEST(UnreadableChild, DISABLED_Scenario) {
  const char* root = getenv("TALVERO_TEST_UNREADABLE_TREE");
  if (root == nullptr) GTEST_SKIP() << "runs only as UnreadableDirectory's child";
  EXPECT_EQ(UnreadableScenario(root), 0);
}

TEST_F(ScanTest, UnreadableDirectoryIsShownEmptyWithoutReport) {
  TempTree t;
  t.File("ok/o1");
  t.File("locked/secret");
  t.File("z/z1");
  chmod(t.Path("locked").c_str(), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(UnreadableScenario(t.root()), 0);
    return;
  }
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
  char szExe[4096] = {0};
  ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);
  // Everything the child needs is made before the fork: it only execs.
  std::string env = "TALVERO_TEST_UNREADABLE_TREE=" + t.root();
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; e++) envs.push_back(*e);
  envs.push_back(env);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  char arg0[] = "setpriv", arg1[] = "--reuid=65534", arg2[] = "--regid=65534",
       arg3[] = "--clear-groups", arg5[] = "--gtest_filter=UnreadableChild.DISABLED_Scenario",
       arg6[] = "--gtest_also_run_disabled_tests";
  char* argv[] = {arg0, arg1, arg2, arg3, szExe, arg5, arg6, nullptr};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    execve("/usr/bin/setpriv", argv, envp.data());
    _exit(127);
  }
  close(fds[1]);
  std::string output;
  char buf[4096];
  for (ssize_t cb; (cb = read(fds[0], buf, sizeof buf)) > 0;) output.append(buf, (size_t)cb);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  // A child that skipped would end well too: it must have run the scenario.
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}
