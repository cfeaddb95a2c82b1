// File icons and system pointers: handles that say what kind of entry they stand for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kernel_fixture.h"
#include "window/internal.h"

namespace {

using kerneltest::TempDir;
using plat::IconKind;
using plat::IconKindOf;

TEST(FileIcons, ShowTheKindOfEntry) {
  TempDir t;
  t.Dir("dir");
  t.File("plain", "", 0644);
  t.File("tool", "", 0755);
  t.File("others-may-run", "", 0641);
  ASSERT_EQ(symlink("dir", t.Host("link-to-dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", t.Host("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(t.Host("fifo").c_str(), 0644), 0);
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
  TempDir t;
  for (const std::string& path :
       {t.Kernel("missing"), t.Kernel("missing\\deeper"), std::string("D:\\x")}) {
    EXPECT_EQ(WinLoadFileIcon(path.c_str(), FALSE), NULLHANDLE) << path;
  }
  EXPECT_EQ(WinLoadFileIcon(nullptr, FALSE), NULLHANDLE);
}

TEST(FileIcons, PrivateCopiesLiveUntilFreed) {
  TempDir t;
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
