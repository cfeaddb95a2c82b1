// DosMove: renames within the file system, never replacing an existing entry.
#include "kernel/move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "kernel/names.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::TempTree;
constexpr APIRET kOk = NO_ERROR;

// Each test may switch the file system's refusal of RENAME_NOREPLACE on; it never outlives it.
class DosMoveTest : public ::testing::TestWithParam<bool> {
 protected:
  // false lets the flag work and true simulates its refusal, so each TEST_P below runs under both
  // conditions.
  void SetUp() override { plat::kernel::SimulateNoReplaceRefusedForTest(GetParam()); }
  void TearDown() override { plat::kernel::SimulateNoReplaceRefusedForTest(false); }
  bool refused() const { return GetParam(); }
  TempTree t;
};

TEST_P(DosMoveTest, RenamesAFileWithinItsDirectory) {
  t.File("old.txt", "content");
  EXPECT_EQ(DosMove(t.Kernel("old.txt").c_str(), t.Kernel("new.txt").c_str()), kOk);
  EXPECT_FALSE(t.Exists("old.txt"));
  EXPECT_EQ(t.Read("new.txt"), "content");
}

// Tries a file onto a file, a directory onto an empty directory and a file onto a directory, and
// checks after each refusal that the source is still in place.
TEST_P(DosMoveTest, NeverReplacesAnExistingEntry) {
  t.File("a", "first");
  t.File("b", "second");
  t.Dir("d1");
  t.File("d1/inside", "1");
  t.Dir("d2");
  EXPECT_EQ(DosMove(t.Kernel("a").c_str(), t.Kernel("b").c_str()),
            static_cast<APIRET>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(t.Read("a"), "first");
  EXPECT_EQ(t.Read("b"), "second");
  // An empty directory would be replaced by a plain rename; not here.
  const APIRET dirRc = DosMove(t.Kernel("d1").c_str(), t.Kernel("d2").c_str());
  // With the flag refused a directory gets ERROR_NOT_SUPPORTED, while the file moves above and
  // below still get ERROR_ALREADY_EXISTS, so only this case depends on the parameter.
  EXPECT_EQ(dirRc, refused() ? static_cast<APIRET>(ERROR_NOT_SUPPORTED)
                             : static_cast<APIRET>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(t.Read("d1/inside"), "1");
  EXPECT_TRUE(t.Exists("d2"));
  EXPECT_EQ(DosMove(t.Kernel("a").c_str(), t.Kernel("d2").c_str()),
            static_cast<APIRET>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(t.Read("a"), "first");
}

TEST_P(DosMoveTest, MovesSymbolicLinksAsThemselves) {
  t.File("target", "data");
  ASSERT_EQ(symlink("target", t.Path("link").c_str()), 0);
  ASSERT_EQ(DosMove(t.Kernel("link").c_str(), t.Kernel("renamed").c_str()), kOk);
  struct stat st {};
  // lstat looks at the link itself; stat would follow it to target and report a regular file.
  ASSERT_EQ(lstat(t.Path("renamed").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(t.Read("target"), "data");
}

TEST_P(DosMoveTest, ReportsWhatWentWrong) {
  t.File("file", "x");
  t.Dir("dir");
  struct Case {
    std::string from, to;
    APIRET rc;
  };
  // The rows share one tree, which works because a refused move changes nothing. The name of 256
  // letters is one byte over the 255 that Linux allows in a file name.
  const Case cases[] = {
      {t.Kernel("missing"), t.Kernel("other"), ERROR_FILE_NOT_FOUND},
      {t.Kernel("nodir\\file"), t.Kernel("other"), ERROR_PATH_NOT_FOUND},
      {t.Kernel("file"), t.Kernel("nodir\\file"), ERROR_PATH_NOT_FOUND},
      {t.Kernel("file"), t.Kernel("file\\below"), ERROR_PATH_NOT_FOUND},
      {t.Kernel("file"), t.Kernel(std::string(256, 'n')), ERROR_FILENAME_EXCED_RANGE},
      {t.Kernel("file"), t.Kernel("dir") + "\\", ERROR_INVALID_NAME},  // an empty typed name
      {t.Kernel("file"), "", ERROR_INVALID_NAME},
      {"", t.Kernel("other"), ERROR_INVALID_NAME},
      {t.Kernel("file"), t.Kernel("dir\\.."), ERROR_INVALID_NAME},
      {t.Kernel("dir\\."), t.Kernel("other"), ERROR_INVALID_NAME},
      {t.Kernel("file"), "C:", ERROR_INVALID_NAME},
      {t.Kernel("file"), "D:\\other", ERROR_INVALID_DRIVE},
      {t.Kernel("dir"), t.Kernel("dir\\inside"), ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosMove(c.from.c_str(), c.to.c_str()), c.rc) << c.from << " -> " << c.to;
    // Checked after every row, as the next one needs file and dir in place.
    EXPECT_EQ(t.Read("file"), "x") << c.from << " -> " << c.to;
    EXPECT_TRUE(t.Exists("dir"));
  }
}

TEST_P(DosMoveTest, TypedNamesAreTakenLiterally) {
  t.File("f", "x");
  t.File("g");
  const std::string S = plat::kBackslashStandInUtf8;
  // Wildcards name nothing but themselves; the stand-in is a backslash inside the host name.
  ASSERT_EQ(DosMove(t.Kernel("f").c_str(), t.Kernel("*").c_str()), kOk);
  EXPECT_EQ(t.Read("*"), "x");
  EXPECT_TRUE(t.Exists("g"));
  // As a source, * must pick the entry of that very name; read as a wildcard it would match g too.
  ASSERT_EQ(DosMove(t.Kernel("*").c_str(), t.Kernel("a" + S + "b").c_str()), kOk);
  EXPECT_EQ(t.Read("a\\b"), "x");
  ASSERT_EQ(DosMove(t.Kernel("a" + S + "b").c_str(), t.Kernel("\x1b[2J?").c_str()), kOk);
  EXPECT_EQ(t.Read("\x1b[2J?"), "x");
}

TEST_P(DosMoveTest, EachKernelFormMovesItsOwnEntry) {
  const std::string S = plat::kBackslashStandInUtf8;
  const std::string E = plat::kNameEscapeUtf8;
  // 200 + 1 + 54 = 255 bytes, the longest file name Linux allows. Its kernel name is an
  // abbreviation, which the checks at the end rely on.
  const std::string longHost = std::string(200, 'l') + "\\" + std::string(54, 'l');
  t.File("x\\y", "backslash");
  t.File("x" + S + "y", "stand-in");
  t.File(longHost, "long");
  struct Case {
    std::string from, to;  // kernel names
    std::string hostTo;    // where the content went
    const char* content;
  };
  const Case cases[] = {
      {"x" + E + S + "y", "moved-stand-in", "moved-stand-in", "stand-in"},
      {"x" + S + "y", "moved-backslash", "moved-backslash", "backslash"},
      {plat::kernel::KernelNameFromHost(longHost), "moved-long", "moved-long", "long"},
      {"moved-long", "back" + E + E, "back" + E, "long"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DosMove(t.Kernel(c.from).c_str(), t.Kernel(c.to).c_str()), kOk) << c.to;
    EXPECT_EQ(t.Read(c.hostTo), c.content) << c.to;
  }
  EXPECT_FALSE(t.Exists(longHost));
  // A name that no host name gives is no name to move to.
  EXPECT_EQ(DosMove(t.Kernel("moved-stand-in").c_str(), t.Kernel("bad" + E).c_str()),
            static_cast<APIRET>(ERROR_INVALID_NAME));
  // Nor is an abbreviation that no entry has: a new entry cannot be given one.
  const std::string abbreviated = plat::kernel::KernelNameFromHost(longHost);
  // The long entry has been moved away by now, so its abbreviation leads to nothing and must be
  // refused as a target.
  EXPECT_EQ(DosMove(t.Kernel("moved-stand-in").c_str(), t.Kernel(abbreviated).c_str()),
            static_cast<APIRET>(ERROR_INVALID_NAME));
  EXPECT_EQ(t.Read("moved-stand-in"), "stand-in");
}

INSTANTIATE_TEST_SUITE_P(NoReplace, DosMoveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           // Becomes part of the test's name, so a failure tells which condition
                           // it ran under.
                           return p.param ? "FlagRefused" : "FlagHonoured";
                         });

TEST(DosMove, MovingOntoItselfTouchesNothing) {
  TempTree t;
  t.File("same", "x");
  EXPECT_EQ(DosMove(t.Kernel("same").c_str(), t.Kernel("same").c_str()), kOk);
  // The second spelling puts the host path behind the drive, so the two must be recognised as one
  // place although their text differs.
  EXPECT_EQ(DosMove(t.Kernel("same").c_str(), ("C:" + t.Path("same")).c_str()), kOk);
  EXPECT_EQ(t.Read("same"), "x");
  // Not even looked at: a missing entry moved onto itself is no error either.
  EXPECT_EQ(DosMove(t.Kernel("gone").c_str(), t.Kernel("gone").c_str()), kOk);
  EXPECT_FALSE(t.Exists("gone"));
}

// Stands outside the parameterized suite, so it runs without the simulated refusal.
TEST(DosMove, RenamesADirectoryWithItsContents) {
  TempTree t;
  t.Dir("before");
  t.Dir("before/sub");
  t.File("before/sub/file", "deep");
  ASSERT_EQ(DosMove(t.Kernel("before").c_str(), t.Kernel("after").c_str()), kOk);
  EXPECT_FALSE(t.Exists("before"));
  EXPECT_EQ(t.Read("after/sub/file"), "deep");
}

TEST(DosMove, AcrossDevicesIsRefused) {
  TempTree t;
  t.File("here", "x");
  struct stat a {
  }, b{};
  // Equal st_dev values mean that /dev/shm and the tree share a file system, and a move between
  // them would not cross devices.
  if (stat("/dev/shm", &b) != 0 || stat(t.root().c_str(), &a) != 0 || a.st_dev == b.st_dev ||
      access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system (/dev/shm) here";
  }
  // The process id keeps test programs running at the same time from meeting on one name in the
  // shared directory.
  const std::string there = "/dev/shm/kernel_move_" + std::to_string(getpid());
  EXPECT_EQ(DosMove(t.Kernel("here").c_str(), kerneltest::KernelPath(there).c_str()),
            static_cast<APIRET>(ERROR_NOT_SAME_DEVICE));
  EXPECT_EQ(t.Read("here"), "x");
  // Nothing may be left at the target, not even a partial copy.
  EXPECT_NE(access(there.c_str(), F_OK), 0);
}

}  // namespace

// Where the file system refuses no-replace renames, another process may act between the steps
// of the fallback: whatever it does to the old name, the file it leaves there is never removed,
// and the moved file is at the new name. Each row replays one interleaving at the moment the new
// name has been made and the old one not yet removed.
TEST(DosMoveByLink, AnotherProcessActingOnTheOldNameLosesNothing) {
  struct Case {
    const char* what;
    std::function<void(const TempTree&)> meanwhile;
    std::vector<std::pair<std::string, std::string>> after;  // every entry and its content
  };
  const auto rotate = [](const TempTree& t) {
    ASSERT_EQ(rename(t.Path("log").c_str(), t.Path("log.1").c_str()), 0);
    t.File("log", "written after the rotation");
  };
  const auto moveAway = [](const TempTree& t) {
    ASSERT_EQ(rename(t.Path("log").c_str(), t.Path("elsewhere").c_str()), 0);
  };
  const auto replace = [](const TempTree& t) {
    t.File("other", "renamed onto the old name");
    ASSERT_EQ(rename(t.Path("other").c_str(), t.Path("log").c_str()), 0);
  };
  const Case cases[] = {
      {"a rotation: moved away, a new file made there",
       rotate,
       {{"log", "written after the rotation"}, {"log.1", "first"}, {"new", "first"}}},
      {"moved away", moveAway, {{"elsewhere", "first"}, {"new", "first"}}},
      {"another file renamed onto it",
       replace,
       {{"log", "renamed onto the old name"}, {"new", "first"}}},
  };
  for (const Case& c : cases) {
    kerneltest::FailpointGuard guard;
    plat::kernel::SimulateNoReplaceRefusedForTest(true);
    TempTree t;
    t.File("log", "first");
    plat::failpoint::SetHook("DosMove.NewNameLinked", [&](std::string_view) { c.meanwhile(t); });
    EXPECT_EQ(DosMove(t.Kernel("log").c_str(), t.Kernel("new").c_str()), kOk) << c.what;
    plat::kernel::SimulateNoReplaceRefusedForTest(false);
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& e : std::filesystem::directory_iterator(t.root())) {
      const std::string name = e.path().filename();
      found.emplace_back(name, t.Read(name));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.after) << c.what;
  }
}

// The one case the fallback cannot settle: the old name is taken by another entry, and once that
// entry has been taken aside, by a third. The third stays, the second is kept (not removed) in
// the move's own directory, and the caller is told.
TEST(DosMoveByLink, AnEntryThatCannotBeGivenBackIsKeptAndReported) {
  kerneltest::FailpointGuard guard;
  plat::kernel::SimulateNoReplaceRefusedForTest(true);
  TempTree t;
  t.File("log", "first");
  plat::failpoint::SetHook("DosMove.NewNameLinked", [&](std::string_view) {
    ASSERT_EQ(rename(t.Path("log").c_str(), t.Path("log.1").c_str()), 0);
    t.File("log", "second");
  });
  plat::failpoint::SetHook("DosMove.OldNameTaken",
                           [&](std::string_view) { t.File("log", "third"); });
  EXPECT_EQ(DosMove(t.Kernel("log").c_str(), t.Kernel("new").c_str()),
            static_cast<APIRET>(ERROR_SHARING_VIOLATION));
  plat::kernel::SimulateNoReplaceRefusedForTest(false);
  EXPECT_EQ(t.Read("log"), "third");
  EXPECT_EQ(t.Read("new"), "first");
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(t.root())) {
    const std::string name = e.path().filename();
    if (name.rfind(".talvero-move-", 0) == 0) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(t.Read(kept[0] + "/taken"), "second");
}

// Below a directory that a search listed, a rename never goes through a link: a directory of the
// listed tree swapped for a link out of it is refused, while the links in the listed
// directory's own path (the way the program was pointed at it) are followed as written.
TEST(DosMove, NeverFollowsALinkBelowAListedDirectory) {
  TempTree t, outside;
  outside.File("victim.txt", "outside the tree");
  t.File("tree/zz/victim.txt", "inside");
  std::filesystem::create_directory_symlink(t.Path("tree"), t.Path("way-in"));
  const std::vector<kerneltest::Found> listed = kerneltest::FindAll(t.Kernel("way-in\\*"));
  ASSERT_EQ(kerneltest::NamesOf(listed), (std::vector<std::string>{".", "..", "zz"}));

  ASSERT_EQ(DosMove(t.Kernel("way-in\\zz\\victim.txt").c_str(),
                    t.Kernel("way-in\\zz\\renamed.txt").c_str()),
            kOk);
  EXPECT_EQ(t.Read("tree/zz/renamed.txt"), "inside");

  ASSERT_EQ(rename(t.Path("tree/zz").c_str(), t.Path("tree/zz.old").c_str()), 0);
  std::filesystem::create_directory_symlink(outside.root(), t.Path("tree/zz"));
  EXPECT_EQ(DosMove(t.Kernel("way-in\\zz\\victim.txt").c_str(),
                    t.Kernel("way-in\\zz\\renamed.txt").c_str()),
            static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(
      DosMove(t.Kernel("way-in\\zz\\victim.txt").c_str(), t.Kernel("way-in\\taken.txt").c_str()),
      static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(outside.Read("victim.txt"), "outside the tree");
  EXPECT_FALSE(outside.Exists("renamed.txt"));
  EXPECT_FALSE(t.Exists("tree/taken.txt"));
}
