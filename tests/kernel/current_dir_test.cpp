// DosQueryCurrentDisk and DosQueryCurrentDir, and relative paths in the other calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "kernel/names.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::TempTree;
constexpr APIRET kOk = NO_ERROR;

// Changes the working directory for one test and restores it afterwards.
class CwdGuard {
 public:
  CwdGuard() : saved_(getcwd(nullptr, 0)) {}
  ~CwdGuard() {
    if (saved_ && chdir(saved_) != 0) std::abort();
    std::free(saved_);
  }
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;

 private:
  char* saved_;
};

std::string CurrentDir(ULONG disk = 0, APIRET* rcOut = nullptr) {
  BYTE buf[CCHMAXPATH] = {};
  ULONG cb = sizeof buf;
  const APIRET rc = DosQueryCurrentDir(disk, buf, &cb);
  if (rcOut) *rcOut = rc;
  return rc == NO_ERROR ? std::string(reinterpret_cast<char*>(buf)) : std::string("<error>");
}

TEST(CurrentDisk, IsDriveC) {
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), kOk);
  EXPECT_EQ(disk, 3u);
  EXPECT_EQ(map, 1u << 2);
}

TEST(CurrentDir, IsTheWorkingDirectoryWithBackslashes) {
  CwdGuard guard;
  TempTree t;
  t.Dir("sub");
  const std::string S = plat::kBackslashStandInUtf8;
  const std::string dir = "sub/back\\slash/stand" + S + "in";
  t.Dir(dir);
  ASSERT_EQ(chdir(t.Path(dir).c_str()), 0);
  const std::string want = kerneltest::KernelPath(t.root()).substr(3) + "\\sub\\back" + S +
                           "slash\\stand" + plat::kNameEscapeUtf8 + S + "in";
  EXPECT_EQ(CurrentDir(0), want);
  EXPECT_EQ(CurrentDir(3), want);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(CurrentDir(0), "");
}

TEST(CurrentDir, RefusesOtherDrivesAndShortBuffers) {
  CwdGuard guard;
  TempTree t;
  ASSERT_EQ(chdir(t.root().c_str()), 0);
  APIRET rc = kOk;
  CurrentDir(4, &rc);
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_INVALID_DRIVE));
  CurrentDir(1, &rc);
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_INVALID_DRIVE));

  const std::string want = kerneltest::KernelPath(t.root()).substr(3);
  BYTE buf[CCHMAXPATH];
  std::memset(buf, 'Z', sizeof buf);
  ULONG cb = static_cast<ULONG>(want.size());  // one short: no room for the terminator
  EXPECT_EQ(DosQueryCurrentDir(0, buf, &cb), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(cb, want.size() + 1);
  EXPECT_EQ(buf[0], 'Z');  // nothing written
  EXPECT_EQ(DosQueryCurrentDir(0, buf, &cb), kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), want);
}

// The program puts "C:\" before the directory in a buffer of CCHMAXPATH bytes: 256 characters
// fit, and a working directory that would not fit is refused rather than handed out.
TEST(CurrentDir, RefusesADirectoryLongerThanAKernelPath) {
  CwdGuard guard;
  TempTree t;
  constexpr size_t kLongest = CCHMAXPATH - 4;
  std::string rel = "d";
  t.Dir(rel);
  // The kernel form is the host path without its leading slash.
  while (t.Path(rel).size() - 1 + 11 + 2 <= kLongest) {
    rel += "/d123456789";
    t.Dir(rel);
  }
  const size_t room = kLongest - (t.Path(rel).size() - 1) - 1;  // one more separator
  const std::string fits = rel + "/" + std::string(room, 'f');
  const std::string over = rel + "/" + std::string(room + 1, 'o');
  t.Dir(fits);
  t.Dir(over);
  BYTE buf[1024];
  ULONG cb = sizeof buf;
  ASSERT_EQ(chdir(t.Path(fits).c_str()), 0);
  ASSERT_EQ(DosQueryCurrentDir(0, buf, &cb), kOk);
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(buf)), kLongest);
  ASSERT_EQ(chdir(t.Path(over).c_str()), 0);
  EXPECT_EQ(DosQueryCurrentDir(0, buf, &cb), static_cast<APIRET>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(CurrentDir, RelativePathsStartThere) {
  CwdGuard guard;
  TempTree t;
  t.Dir("sub");
  t.File("sub/inside", "x");
  ASSERT_EQ(chdir(t.root().c_str()), 0);
  EXPECT_EQ(kerneltest::NamesOf(kerneltest::FindAll("sub\\*", 0)),
            std::vector<std::string>{"inside"});
  EXPECT_EQ(kerneltest::NamesOf(kerneltest::FindAll("C:sub/*", 0)),
            std::vector<std::string>{"inside"});
  EXPECT_NE(WinLoadFileIcon("sub\\inside", FALSE), NULLHANDLE);
  EXPECT_EQ(DosMove("sub\\inside", "sub\\moved"), kOk);
  EXPECT_EQ(t.Read("sub/moved"), "x");
}

}  // namespace
