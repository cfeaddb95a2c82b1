// What the kernel tests share: small helpers that read listings through the directory search,
// and running code as another user (the temporary tree is the support library's).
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
#include "support/temp_tree.h"

namespace kerneltest {

using test_support::KernelPath;
using test_support::TempTree;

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
