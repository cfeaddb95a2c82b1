// Deep trees: the scan reads directories whose paths pass 260 characters, up to the longest path
// the host takes; what needs a full path of 260 characters at most (a new window, a rename) is
// refused there with its report; directories deeper still are named on standard error and
// summed up in one message box at the end of the scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::Arm;

using DeepTree = FailpointTest;

namespace {

// Makes `levels` directories named `name`, each in the one before, below the tree's directory
// rel, and the file "leaf" in the deepest: level by level (mkdirat, openat), since their paths
// may be longer than the host takes in one path. Returns rel with the levels.
std::string MakeChain(const TempTree& t, const std::string& rel, const std::string& name,
                      int levels) {
  t.Dir(rel);
  int fd = open(t.Path(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string deepest = rel;
  for (int i = 0; i < levels && fd >= 0; i++) {
    if (mkdirat(fd, name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed");
    const int fdNext = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = fdNext;
    deepest += "/" + name;
  }
  if (fd < 0) throw std::runtime_error("openat failed");
  const int fdLeaf = openat(fd, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  close(fd);
  if (fdLeaf < 0) throw std::runtime_error("cannot create the leaf");
  close(fdLeaf);
  return deepest;
}

// The program's path of the tree's entry rel (host separators), however long.
std::string Program(const TempTree& t, const std::string& rel) { return ProgramPath(t.Path(rel)); }

// Whether the scan reads a directory with this path: its search pattern fits the scan's buffer.
bool Readable(const std::string& programPath) {
  return programPath.size() + strlen("\\*.*") < CB_SCANPATH;
}

// The records of the chain below its first level's parent, one per level, as far as the window
// holds them.
std::vector<PCNRITEM> ChainRecords(HWND hwndCnr, PCNRITEM pciTop, const std::string& name) {
  std::vector<PCNRITEM> out;
  for (PCNRITEM pci = ChildNamed(hwndCnr, pciTop, name); pci != nullptr;
       pci = ChildNamed(hwndCnr, pci, name)) {
    out.push_back(pci);
  }
  return out;
}

std::string TooLong(const std::string& path) {
  return "ProcessDirectory path too long, not read: " + path;
}

}  // namespace

// Ten levels of 30 characters: the deepest paths pass 300 characters. Every level is read; a
// window on a directory down there and a rename there are refused with their reports.
TEST_F(DeepTree, A300CharacterTreeIsReadToItsBottom) {
  TempTree t;
  const std::string name(30, 'L');
  const std::string deepest = MakeChain(t, "top", name, 10);
  const std::string dir = ProgramPath(t.root());
  ASSERT_GT(Program(t, deepest + "/leaf").size(), 300u);
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());

  PCNRITEM top = ChildNamed(w.hwndCnr, nullptr, "top");
  ASSERT_NE(top, nullptr);
  std::vector<PCNRITEM> levels = ChainRecords(w.hwndCnr, top, name);
  ASSERT_EQ(levels.size(), 10u);
  for (size_t i = 0; i + 1 < levels.size(); i++) {
    EXPECT_EQ(ChildNames(w.hwndCnr, levels[i]), (std::vector<std::string>{".", "..", name})) << i;
  }
  EXPECT_EQ(ChildNames(w.hwndCnr, levels.back()), (std::vector<std::string>{".", "..", "leaf"}));
  PCNRITEM leaf = ChildNamed(w.hwndCnr, levels.back(), "leaf");
  ASSERT_NE(leaf, nullptr);

  const std::string refused = "FullyQualify path longer than 260 characters for ";
  run.Enter(w, levels.back());
  EXPECT_EQ(run.AnswerBox(), refused + name);
  EXPECT_EQ(AnsweringReports(run, [&] { EditRecordName(w, leaf, "renamed"); }),
            std::vector<std::string>{refused + "leaf"});
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(run.Windows().size(), 1u);
  EXPECT_EQ(Name(leaf), "leaf");
  EXPECT_TRUE(t.Exists(deepest + "/leaf"));
  EXPECT_EQ(run.desk().TakeStderr(), "\n" + refused + name + "\n" + refused + "leaf");
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

// Two chains of 25 levels of 200 characters: their paths pass 5,000 characters, longer than the
// host takes in one path. Each is read as deep as the scan's pattern fits; the first directory
// past it in each is listed but not read, named whole on standard error, and one message box at
// the end of the scan sums both up. A window and a rename down there give their reports.
TEST_F(DeepTree, PathsLongerThanTheHostTakesAreSummedUpInOneReport) {
  TempTree t;
  const std::string name(200, 'm');
  MakeChain(t, "one", name, 25);
  MakeChain(t, "two", name, 25);
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir});
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(),
            "ProcessDirectory 2 paths too long, not read (standard error names them)");
  run.desk().DismissMessageBox();
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_TRUE(run.desk().MessageBoxes().empty());

  std::string expectedStderr;
  for (const std::string top : {"one", "two"}) {
    SCOPED_TRACE(top);
    PCNRITEM pciTop = ChildNamed(w.hwndCnr, nullptr, top);
    ASSERT_NE(pciTop, nullptr);
    std::vector<PCNRITEM> levels = ChainRecords(w.hwndCnr, pciTop, name);
    // Level i's path: the tree, the top and i + 1 names.
    std::string rel = top;
    size_t cRead = 0;
    while (Readable(Program(t, rel + "/" + name))) {
      rel += "/" + name;
      cRead++;
    }
    ASSERT_GT(cRead, 15u);
    ASSERT_LT(cRead, 25u);
    ASSERT_EQ(levels.size(), cRead + 1) << "the first level not read is listed";
    for (size_t i = 0; i < cRead; i++) {
      EXPECT_EQ(ChildNames(w.hwndCnr, levels[i]), (std::vector<std::string>{".", "..", name}));
    }
    EXPECT_TRUE(Children(w.hwndCnr, levels.back()).empty());
    expectedStderr += "\n" + TooLong(Program(t, rel + "/" + name));

    run.Enter(w, levels.back());
    EXPECT_EQ(run.AnswerBox(), "FullyQualify path longer than 260 characters for " + name);
    EXPECT_EQ(AnsweringReports(run, [&] { EditRecordName(w, levels.back(), "renamed"); }),
              std::vector<std::string>{"FullyQualify path longer than 260 characters for " + name});
    EXPECT_EQ(Name(levels.back()), name);
  }
  ASSERT_TRUE(run.desk().WaitIdle(kWaitMs));
  EXPECT_EQ(run.Windows().size(), 1u);
  const std::string err = run.desk().TakeStderr();
  EXPECT_EQ(err.substr(0, expectedStderr.size()), expectedStderr);
  EXPECT_EQ(err.find("\nProcessDirectory 2 paths too long, not read (standard error names them)"),
            expectedStderr.size());
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

// A chain of one-character names as deep as the scan reads (some 2,000 levels) and beyond: the
// scan goes down to the last level that fits without running out of its thread's stack, and
// reports the one below.
TEST_F(DeepTree, TheDeepestChainOfShortNamesIsReadWithinTheThreadsStack) {
  TempTree t;
  const std::string dir = ProgramPath(t.root());
  const int cLevels = (int)(CB_SCANPATH - dir.size()) / 2 + 10;
  MakeChain(t, "a", "a", cLevels - 1);
  Arm("DosSleep", NO_ERROR, -1);  // no pause after each directory: a shorter test, the same walk
  ProgramRun run({dir});
  EXPECT_EQ(run.AnswerBox(),
            "ProcessDirectory 1 path too long, not read (standard error names it)");
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);

  std::vector<PCNRITEM> levels = ChainRecords(w.hwndCnr, nullptr, "a");
  size_t cRead = 0;
  for (std::string path = dir + "\\a"; Readable(path); path += "\\a") cRead++;
  ASSERT_GT(cRead, 2000u);
  ASSERT_EQ(levels.size(), cRead + 1);
  EXPECT_EQ(ChildNames(w.hwndCnr, levels[cRead - 1]), (std::vector<std::string>{".", "..", "a"}));
  EXPECT_TRUE(Children(w.hwndCnr, levels.back()).empty());
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}
