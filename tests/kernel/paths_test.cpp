// Path translation between the kernel's C: paths and host paths, both ways.
#include "kernel/paths.h"

#include <gtest/gtest.h>

#include "kernel/names.h"

namespace {

using plat::kernel::HostPathFromKernel;
using plat::kernel::KernelNameFromHost;
using plat::kernel::KernelPathFromHost;
using plat::kernel::WorkingDirectory;

const std::string S = plat::kBackslashStandInUtf8;

struct ToHostCase {
  std::string kernel;
  bool relative;  // expected host path is below the working directory
  std::string host;
};

TEST(PathTranslation, KernelPathsBecomeHostPaths) {
  const std::vector<ToHostCase> cases = {
      {"C:", false, "/"},
      {"c:", false, "/"},
      {"C:\\", false, "/"},
      {"C:/", false, "/"},
      {"\\", false, "/"},
      {"C:\\tmp\\a", false, "/tmp/a"},
      {"C:/tmp/a", false, "/tmp/a"},
      {"\\tmp/a\\\\b", false, "/tmp/a/b"},  // mixed and repeated separators
      {"C:\\dir\\", false, "/dir/"},        // a trailing separator stays: it means "directory"
      {"C:\\a" + S + "b", false, "/a\\b"},  // the stand-in is a backslash in the host name
      {"C:\\" + S + S, false, "/\\\\"},
      {"C:\\x\\..\\y", false, "/x/../y"},  // ".." is left to the host, exactly as written
      {"C:\\a*?b", false, "/a*?b"},        // no globbing
      {"a\\b", true, "a/b"},
      {"C:a", true, "a"},       // a drive and a relative path: the working directory
      {"1:\\x", true, "1:/x"},  // no drive letter: an ordinary relative name
  };
  const std::string cwd = WorkingDirectory();
  ASSERT_FALSE(cwd.empty());
  for (const auto& c : cases) {
    std::string host;
    ASSERT_EQ(HostPathFromKernel(c.kernel, &host), static_cast<APIRET>(NO_ERROR)) << c.kernel;
    const std::string want = c.relative ? (cwd == "/" ? "/" : cwd + "/") + c.host : c.host;
    EXPECT_EQ(host, want) << c.kernel;
  }
}

TEST(PathTranslation, OtherDrivesAreInvalid) {
  for (const char* path : {"D:", "d:\\x", "A:\\", "Z:/tmp"}) {
    std::string host = "unchanged";
    EXPECT_EQ(HostPathFromKernel(path, &host), static_cast<APIRET>(ERROR_INVALID_DRIVE)) << path;
    EXPECT_EQ(host, "unchanged");
  }
}

TEST(PathTranslation, HostNamesAndPathsBecomeKernelForms) {
  EXPECT_EQ(KernelNameFromHost("plain.txt"), "plain.txt");
  EXPECT_EQ(KernelNameFromHost("a\\b"), "a" + S + "b");
  EXPECT_EQ(KernelNameFromHost("\\\\"), S + S);
  EXPECT_EQ(KernelPathFromHost("/"), "");
  EXPECT_EQ(KernelPathFromHost("/tmp/x"), "tmp\\x");
  EXPECT_EQ(KernelPathFromHost("/a\\b/c"), "a" + S + "b\\c");
}

TEST(PathTranslation, HostPathsSurviveTheRoundTrip) {
  for (const std::string host :
       {"/tmp/plain", "/a\\b/c\\", "/\\/x", "/esc\x1b[1m/new\nline", "/bad\xff\xfe/utf8"}) {
    std::string back;
    ASSERT_EQ(HostPathFromKernel("C:\\" + KernelPathFromHost(host), &back),
              static_cast<APIRET>(NO_ERROR));
    EXPECT_EQ(back, host);
  }
}

}  // namespace
