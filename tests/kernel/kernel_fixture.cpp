/*
 * Reads whole directory searches for the tests and runs a function under another identity. FindAll
 * opens a search and passes each filled buffer to CollectEntries, which walks the chained entries,
 * checks them and appends copies to one list; NamesOf reduces such a list to names. RunAsNobody
 * forks, so the change of identity stays in the child and only an exit code comes back.
 */
#include "kernel_fixture.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>

namespace kerneltest {

namespace {

// Copies the entries of one result buffer, checking the chain as it goes.
void CollectEntries(const char* buf, ULONG cbBuf, ULONG count, std::vector<Found>* out) {
  size_t offset = 0;
  for (ULONG i = 0; i < count; ++i) {
    FILEFINDBUF3 e{};
    const size_t fixed = offsetof(FILEFINDBUF3, achName);
    ASSERT_LE(offset + fixed, cbBuf);
    // Copied in two steps: cchName has to be read from the fixed part before the full size is
    // known and checked against the buffer. A name of 3 letters makes the entry fixed + 4 bytes
    // long.
    std::memcpy(&e, buf + offset, fixed);
    const size_t size = fixed + e.cchName + 1;
    ASSERT_LE(offset + size, cbBuf);
    std::memcpy(&e, buf + offset, size);
    EXPECT_EQ(e.achName[e.cchName], '\0') << "entry " << i << " is not terminated";
    if (i + 1 < count) {
      EXPECT_EQ(e.oNextEntryOffset, size) << "entry " << i;
    } else {
      EXPECT_EQ(e.oNextEntryOffset, 0u) << "the last entry points on";
    }
    out->push_back(Found{std::string(e.achName, e.cchName), e});
    offset += size;
  }
}

}  // namespace

std::vector<Found> FindAll(const std::string& search, ULONG attr, APIRET* rcOut, ULONG perCall) {
  std::vector<Found> out;
  std::vector<char> buf(sizeof(FILEFINDBUF3) * perCall);
  HDIR h = HDIR_CREATE;
  ULONG count = perCall;
  APIRET rc = DosFindFirst(search.c_str(), &h, attr, buf.data(), static_cast<ULONG>(buf.size()),
                           &count, FIL_STANDARD);
  if (rcOut) *rcOut = rc;
  if (rc != NO_ERROR) return out;
  while (rc == NO_ERROR) {
    CollectEntries(buf.data(), static_cast<ULONG>(buf.size()), count, &out);
    // The last call left the number of entries it returned in count, so the limit is set again.
    count = perCall;
    rc = DosFindNext(h, buf.data(), static_cast<ULONG>(buf.size()), &count);
  }
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(DosFindClose(h), static_cast<APIRET>(NO_ERROR));
  return out;
}

std::vector<std::string> NamesOf(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(f.name);
  return names;
}

int RunAsNobody(int (*fn)(const std::string&), const std::string& arg) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    // Groups and gid go first, since after the switch of uid the process may no longer change
    // them.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(255);
    }
    _exit(fn(arg));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  // 255 is the child's sign that the identity was not taken, so fn must not use it as a result.
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace kerneltest
