// What the kernel tests share: a temporary directory of the test's own, and small helpers that
// build fixture trees and read listings through the directory search.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/failpoint.h"
#include "pmapi.h"
#include "support/failpoints.h"

namespace kerneltest {

// A fresh directory under $TMPDIR, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }  // host path, no trailing slash
  std::string Host(const std::string& rel) const { return path_ + "/" + rel; }
  // The kernel path of an entry below the directory: "C:" and backslashes. `rel` is a kernel
  // path already (backslashes are separators there).
  std::string Kernel(const std::string& rel = "") const;

  void File(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const;
  void Dir(const std::string& rel, mode_t mode = 0755) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;

 private:
  std::string path_;
};

// The kernel form of an absolute host path ("C:\tmp\x").
std::string KernelPath(const std::string& hostPath);

struct Found {
  std::string name;
  FILEFINDBUF3 entry;  // the fixed part; achName holds the terminated name
};

// Reads a whole search: DosFindFirst with HDIR_CREATE, then DosFindNext until it reports
// ERROR_NO_MORE_FILES. *rc receives the first call's result. Every entry is checked for a
// well-formed chain and terminator while it is copied.
std::vector<Found> FindAll(const std::string& search, ULONG attr = FILE_DIRECTORY,
                           APIRET* rc = nullptr, ULONG perCall = 100);
std::vector<std::string> NamesOf(const std::vector<Found>& found);

using test_support::FailpointGuard;

// Runs fn in a child process with the identity of "nobody" (uid and gid 65534, no groups); the
// child's exit code is fn's result. -1 when the identity cannot be taken (the test then skips).
int RunAsNobody(int (*fn)(const std::string&), const std::string& arg);

}  // namespace kerneltest
