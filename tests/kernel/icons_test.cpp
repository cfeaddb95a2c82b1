// File icons and system pointers: handles that say what kind of entry they stand for.
#include "core/icons.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>
#include <vector>

#include "kernel/names.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::TempTree;
using plat::IconKind;
using plat::IconKindOf;

IconKind KindAt(const std::string& kernelPath) {
  return IconKindOf(WinLoadFileIcon(kernelPath.c_str(), FALSE));
}

// Starts a search on the calling thread, as a scan does before it asks the icons of what it
// listed; the search stays open until closed.
HDIR OpenSearch(const std::string& pattern, HDIR hdir = HDIR_SYSTEM) {
  std::vector<char> buf(8192);
  ULONG count = 100;
  EXPECT_EQ(DosFindFirst(pattern.c_str(), &hdir, FILE_DIRECTORY, buf.data(),
                         static_cast<ULONG>(buf.size()), &count, FIL_STANDARD),
            NO_ERROR)
      << pattern;
  return hdir;
}

TEST(FileIcons, ShowTheKindOfEntry) {
  TempTree t;
  t.Dir("dir");
  t.File("plain", "", 0644);
  t.File("tool", "", 0755);
  t.File("others-may-run", "", 0641);
  ASSERT_EQ(symlink("dir", t.Path("link-to-dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", t.Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0644), 0);
  const std::pair<const char*, IconKind> cases[] = {
      {"dir", IconKind::Directory},    {"plain", IconKind::File},
      {"tool", IconKind::Executable},  {"others-may-run", IconKind::Executable},
      {"link-to-dir", IconKind::Link}, {"dangling", IconKind::Link},
      {"fifo", IconKind::File},
  };
  for (const auto& [name, kind] : cases) {
    const HPOINTER shared = WinLoadFileIcon(t.Kernel(name).c_str(), FALSE);
    ASSERT_NE(shared, NULLHANDLE) << name;
    EXPECT_EQ(IconKindOf(shared), kind) << name;
    // Shared icons are one fixed handle per kind; freeing one changes nothing.
    EXPECT_EQ(WinLoadFileIcon(t.Kernel(name).c_str(), FALSE), shared) << name;
    EXPECT_TRUE(WinFreeFileIcon(shared));
    EXPECT_EQ(IconKindOf(shared), kind) << name;
  }
  EXPECT_NE(WinLoadFileIcon(t.Kernel("plain").c_str(), FALSE),
            WinLoadFileIcon(t.Kernel("dir").c_str(), FALSE));
}

TEST(FileIcons, MissingEntriesHaveNoIcon) {
  TempTree t;
  for (const std::string& path :
       {t.Kernel("missing"), t.Kernel("missing\\deeper"), std::string("D:\\x")}) {
    EXPECT_EQ(WinLoadFileIcon(path.c_str(), FALSE), NULLHANDLE) << path;
  }
  EXPECT_EQ(WinLoadFileIcon(nullptr, FALSE), NULLHANDLE);
}

TEST(FileIcons, PrivateCopiesLiveUntilFreed) {
  TempTree t;
  t.File("tool", "", 0755);
  const HPOINTER shared = WinLoadFileIcon(t.Kernel("tool").c_str(), FALSE);
  const HPOINTER a = WinLoadFileIcon(t.Kernel("tool").c_str(), TRUE);
  const HPOINTER b = WinLoadFileIcon(t.Kernel("tool").c_str(), TRUE);
  ASSERT_NE(a, NULLHANDLE);
  ASSERT_NE(b, NULLHANDLE);
  EXPECT_NE(a, b);
  EXPECT_NE(a, shared);
  EXPECT_EQ(IconKindOf(a), IconKind::Executable);
  EXPECT_TRUE(WinFreeFileIcon(a));
  EXPECT_EQ(IconKindOf(a), IconKind::None);
  EXPECT_FALSE(WinFreeFileIcon(a));  // twice is an error
  EXPECT_EQ(IconKindOf(b), IconKind::Executable);
  EXPECT_TRUE(WinFreeFileIcon(b));
}

// The icon lookup may take an entry's kind from the thread's open listing of its directory; it
// must then answer exactly what the file system would.
TEST(FileIconsBesideAListing, AnswerAsTheFileSystemDoes) {
  TempTree t;
  const std::string S = plat::kBackslashStandInUtf8;
  t.Dir("dir");
  t.File("plain", "", 0644);
  t.File("tool", "", 0755);
  ASSERT_EQ(symlink("dir", t.Path("link-to-dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", t.Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0644), 0);
  // Two host names with one kernel name: the path leads to the one with the backslash.
  t.File("a\\b", "", 0644);
  t.Dir("a" + S + "b");
  const std::pair<std::string, IconKind> cases[] = {
      {"dir", IconKind::Directory},    {"plain", IconKind::File},
      {"tool", IconKind::Executable},  {"link-to-dir", IconKind::Link},
      {"dangling", IconKind::Link},    {"fifo", IconKind::File},
      {"a" + S + "b", IconKind::File}, {".", IconKind::Directory},
      {"..", IconKind::Directory},     {"dir\\..\\tool", IconKind::Executable},
      {"missing", IconKind::None},
  };
  for (const char* pattern : {"*.*", "t*"}) {  // everything listed, or only "tool"
    const HDIR hdir = OpenSearch(t.Kernel(pattern));
    for (const auto& [name, kind] : cases) {
      EXPECT_EQ(KindAt(t.Kernel(name)), kind) << name << " listed by " << pattern;
    }
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
  }
}

// A scan asks in listing order; other callers ask in any order, and ask again. Each answer is the
// entry's own, whichever entry was asked before it. Every third entry is a program, so that an
// answer taken from a neighbour would show.
TEST(FileIconsBesideAListing, AnswerInAnyOrder) {
  TempTree t;
  std::vector<std::pair<std::string, IconKind>> listed;  // in listing order
  for (int k = 0; k < 12; ++k) {
    const std::string name = "entry" + std::to_string(10 + k);
    const bool tool = k % 3 == 0;
    t.File(name, "", tool ? 0755 : 0644);
    listed.emplace_back(name, tool ? IconKind::Executable : IconKind::File);
  }
  std::vector<std::pair<std::string, IconKind>> reversed(listed.rbegin(), listed.rend());
  std::vector<std::pair<std::string, IconKind>> twice;
  for (const auto& entry : listed) twice.insert(twice.end(), 2, entry);
  std::vector<std::pair<std::string, IconKind>> skipping;
  for (size_t i = 0; i < listed.size(); i += 2) skipping.push_back(listed[i]);
  skipping.emplace_back("..", IconKind::Directory);
  skipping.push_back(listed[1]);
  const HDIR hdir = OpenSearch(t.Kernel("*.*"));
  for (const auto* order : {&listed, &reversed, &twice, &skipping, &listed}) {
    for (const auto& [name, kind] : *order) EXPECT_EQ(KindAt(t.Kernel(name)), kind) << name;
  }
  EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
}

// An entry replaced by one of another kind after it was listed: once the listing can no longer
// speak for it, its icon shows the new kind.
TEST(FileIconsBesideAListing, ShowTheNewKindOfAnEntryChangedAfterItsListing) {
  struct Case {
    const char* after;  // what happens between the change and the lookup
    std::function<void(const TempTree&, HDIR)> step;
  };
  const Case cases[] = {
      {"the search is closed", [](const TempTree&, HDIR h) { EXPECT_EQ(DosFindClose(h), 0u); }},
      {"the thread lists another directory",
       [](const TempTree& t, HDIR) { DosFindClose(OpenSearch(t.Kernel("other\\*.*"))); }},
      {"another entry is moved",
       [](const TempTree& t, HDIR) {
         EXPECT_EQ(DosMove(t.Kernel("y").c_str(), t.Kernel("z").c_str()), NO_ERROR);
         EXPECT_EQ(KindAt(t.Kernel("y")), IconKind::None);
         EXPECT_EQ(KindAt(t.Kernel("z")), IconKind::File);
       }},
  };
  for (const HDIR kind : {HDIR_SYSTEM, HDIR_CREATE}) {
    for (const Case& c : cases) {
      TempTree t;
      t.File("x", "", 0644);
      t.File("y", "", 0644);
      t.Dir("other");
      t.File("other/w", "", 0644);
      const HDIR hdir = OpenSearch(t.Kernel("*.*"), kind);
      ASSERT_EQ(unlink(t.Path("x").c_str()), 0);
      t.Dir("x");
      c.step(t, hdir);
      EXPECT_EQ(KindAt(t.Kernel("x")), IconKind::Directory) << "after " << c.after;
      DosFindClose(hdir);
    }
  }
  // Another thread never sees this thread's listing.
  TempTree t;
  t.File("x", "", 0644);
  const HDIR hdir = OpenSearch(t.Kernel("*.*"));
  ASSERT_EQ(unlink(t.Path("x").c_str()), 0);
  IconKind seen = IconKind::None;
  std::thread([&] { seen = KindAt(t.Kernel("x")); }).join();
  EXPECT_EQ(seen, IconKind::None);
  EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
  EXPECT_EQ(KindAt(t.Kernel("x")), IconKind::None);
}

TEST(SystemPointers, AreFixedHandlesOfTheirKind) {
  const std::pair<LONG, IconKind> cases[] = {
      {SPTR_ICONQUESTION, IconKind::Question},
      {SPTR_FILE, IconKind::File},
      {SPTR_FOLDER, IconKind::Directory},
      {SPTR_PROGRAM, IconKind::Program},
  };
  for (const auto& [id, kind] : cases) {
    const HPOINTER h = WinQuerySysPointer(HWND_DESKTOP, id, FALSE);
    ASSERT_NE(h, NULLHANDLE) << id;
    EXPECT_EQ(IconKindOf(h), kind) << id;
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, id, TRUE), h) << id;
  }
  EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 9999, FALSE), NULLHANDLE);
  EXPECT_EQ(IconKindOf(NULLHANDLE), IconKind::None);
  EXPECT_EQ(IconKindOf(0x12345), IconKind::None);
  EXPECT_FALSE(WinFreeFileIcon(NULLHANDLE));
}

}  // namespace
