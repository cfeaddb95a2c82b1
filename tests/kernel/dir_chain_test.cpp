// A thread that lists directory after directory opens each relative to one it read before: the
// listings must be the ones a fresh thread (opening by the full path) gets, whatever the path
// holds, and the descriptors must not pile up or outlive the thread.
#include "kernel/dir_chain.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"

namespace {

using kerneltest::FindAll;
using kerneltest::NamesOf;
using kerneltest::TempTree;

struct Listed {
  APIRET rc = NO_ERROR;
  std::vector<std::string> names;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Listed& l) {
  os << "rc " << l.rc << ":";
  for (const auto& n : l.names) os << " " << n;
  return os;
}

Listed List(const std::string& dir) {
  Listed l;
  l.names = NamesOf(FindAll(dir + "\\*", FILE_DIRECTORY, &l.rc));
  return l;
}

// The same listing on a thread of its own, which holds no directory yet.
Listed ListFresh(const std::string& dir) {
  Listed l;
  std::thread([&] { l = List(dir); }).join();
  return l;
}

// A tree with what a path can hold: subdirectories, a link to a directory, a file where a
// directory is expected.
void MakeTree(const TempTree& t) {
  t.File("a/b/c/in-c");
  t.File("a/b/in-b");
  t.File("a/d/in-d");
  t.File("e/in-e");
  t.File("a/plain");
  std::filesystem::create_directory_symlink(t.Path("e"), t.Path("a/to-e"));
}

// Each row is a run of listings on one thread, in order; every listing must equal the one a
// fresh thread makes of the same path.
TEST(DirChain, ListingsOpenedRelativeToEarlierOnesAreTheFullPathsListings) {
  const std::vector<std::vector<std::string>> runs = {
      {"a", "a\\b", "a\\b\\c", "a\\d", "e"},       // down, then back up and across
      {"a", "a\\b\\c", "a\\b"},                    // past a level, then the level
      {"a", "a\\b", "a\\b\\..\\d", "a\\b\\.\\c"},  // "." and ".." as written
      {"a\\to-e", "a\\to-e\\..\\a\\d"},            // through a link no listing of the thread showed
      {"a", "a\\plain", "a\\missing", "a\\b"},     // a file and a missing name
      {"a", "a", "a\\b", "a\\b"},                  // the same directory twice
      {"a\\b\\c", "a", "a\\b\\c\\..\\..\\d"},      // the deepest first
  };
  TempTree t;
  MakeTree(t);
  for (const auto& run : runs) {
    std::thread([&] {
      for (const std::string& rel : run) {
        const std::string dir = t.Kernel(rel);
        EXPECT_EQ(List(dir), ListFresh(dir)) << rel;
      }
    }).join();
  }
}

// A directory moved by the platform is not read under its old name through a descriptor held
// from before the move.
TEST(DirChain, MovedDirectoryIsNotReadUnderItsOldName) {
  TempTree t;
  MakeTree(t);
  std::thread([&] {
    ASSERT_EQ(List(t.Kernel("a")).rc, NO_ERROR);
    ASSERT_EQ(List(t.Kernel("a\\b")).rc, NO_ERROR);
    ASSERT_EQ(DosMove(t.Kernel("a\\b").c_str(), t.Kernel("a\\moved").c_str()), NO_ERROR);
    const Listed old = List(t.Kernel("a\\b\\c"));
    EXPECT_EQ(old.rc, static_cast<APIRET>(ERROR_PATH_NOT_FOUND)) << old;
    EXPECT_EQ(List(t.Kernel("a\\moved\\c")), ListFresh(t.Kernel("a\\moved\\c")));
  }).join();
}

// A directory listed as one and swapped for something else before the same thread reads it (as a
// scan does: its parent's listing, then the directory): a link out of the tree is not followed,
// also after a platform move (which has the thread check the directories it holds), and another
// directory put in its place is not read.
TEST(DirChain, DirectorySwappedAfterItsListingIsNotRead) {
  enum class Swap { kLinkOutside, kOtherDirectory };
  enum class Reader { kSameThread, kAfterAMove };
  struct Case {
    Swap swap;
    Reader reader;
  };
  const Case cases[] = {
      {Swap::kLinkOutside, Reader::kSameThread},
      {Swap::kLinkOutside, Reader::kAfterAMove},
      {Swap::kOtherDirectory, Reader::kSameThread},
  };
  for (const Case& c : cases) {
    const std::string what = "swap " + std::to_string(static_cast<int>(c.swap)) + ", reader " +
                             std::to_string(static_cast<int>(c.reader));
    TempTree t, outside;
    outside.File("secret.txt", "not in the tree");
    t.File("zz/victim.txt");
    t.File("other");
    std::thread([&] {
      const Listed top = List(t.Kernel());
      ASSERT_EQ(top.names, (std::vector<std::string>{".", "..", "other", "zz"})) << what;
      ASSERT_EQ(rename(t.Path("zz").c_str(), t.Path("zz.old").c_str()), 0);
      if (c.swap == Swap::kLinkOutside) {
        std::filesystem::create_directory_symlink(outside.root(), t.Path("zz"));
      } else {
        t.File("zz/planted.txt");
      }
      if (c.reader == Reader::kAfterAMove) {
        ASSERT_EQ(DosMove(t.Kernel("other").c_str(), t.Kernel("moved").c_str()), NO_ERROR);
      }
      EXPECT_EQ(List(t.Kernel("zz")), (Listed{ERROR_PATH_NOT_FOUND, {}})) << what;
    }).join();
  }
}

// Below a directory the thread listed whole, no name is followed if it is a link, whether its
// listing showed it as one or it came later; a link in the way to that directory is followed as
// the host follows it, and so is one below a directory listed in part.
TEST(DirChain, NoLinkBelowADirectoryListedWholeIsFollowed) {
  TempTree t;
  MakeTree(t);
  std::filesystem::create_directory_symlink(t.Path("a"), t.Path("to-a"));
  std::thread([&] {
    ASSERT_EQ(List(t.Kernel("to-a")).rc, NO_ERROR);
    const Listed none{ERROR_PATH_NOT_FOUND, {}};
    EXPECT_EQ(List(t.Kernel("to-a\\to-e")), none);
    std::filesystem::create_directory_symlink(t.Path("e"), t.Path("a/later"));
    EXPECT_EQ(List(t.Kernel("to-a\\later")), none);
    EXPECT_EQ(List(t.Kernel("to-a\\b")), ListFresh(t.Kernel("a\\b")));
    // Listed in part (files only): what it did not show is left to the host.
    ULONG one = 1;
    HDIR h = HDIR_SYSTEM;
    FILEFINDBUF3 buf{};
    ASSERT_EQ(DosFindFirst((t.Kernel("to-a") + "\\in*").c_str(), &h, 0, &buf, sizeof buf, &one,
                           FIL_STANDARD),
              static_cast<APIRET>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(List(t.Kernel("to-a\\to-e")), ListFresh(t.Kernel("e")));
  }).join();
}

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// A chain deeper than the descriptors a thread holds is still read right, and the thread's
// descriptors go with it.
TEST(DirChain, DeepChainsHoldFewDescriptorsAndNoneOutliveTheThread) {
  TempTree t;
  std::string rel = "d";
  for (int i = 0; i < 100; ++i) rel += "/d";
  t.File(rel + "/deepest");
  const size_t before = OpenDescriptors();
  std::thread([&] {
    std::string dir = t.Kernel("d");
    for (int i = 0; i < 100; ++i, dir += "\\d") ASSERT_EQ(List(dir).rc, NO_ERROR) << i;
    EXPECT_EQ(List(dir).names, (std::vector<std::string>{".", "..", "deepest"}));
    EXPECT_LE(plat::kernel::HeldDirCount(), 64u);
    EXPECT_GT(plat::kernel::HeldDirCount(), 1u);  // it does hold the way down
    // Across to another tree: nothing of the old chain is an ancestor any more.
    EXPECT_EQ(List(t.Kernel()).rc, NO_ERROR);
    EXPECT_EQ(plat::kernel::HeldDirCount(), 1u);
  }).join();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
