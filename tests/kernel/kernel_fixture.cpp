#include "kernel_fixture.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kernel/names.h"

namespace kerneltest {

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kernel_test_XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = std::filesystem::canonical(templ).string();
  // Readable by others, so that a child running as another user reaches what is inside.
  chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Entries made unreadable by a test are made reachable again before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Kernel(const std::string& rel) const {
  return rel.empty() ? KernelPath(path_) : KernelPath(path_) + "\\" + rel;
}

void TempDir::File(const std::string& rel, const std::string& content, mode_t mode) const {
  const std::string p = Host(rel);
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + p);
  const bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  chmod(p.c_str(), mode);
  if (!ok) throw std::runtime_error("cannot write " + p);
}

void TempDir::Dir(const std::string& rel, mode_t mode) const {
  const std::string p = Host(rel);
  if (mkdir(p.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + p);
  chmod(p.c_str(), mode);
}

std::string TempDir::Read(const std::string& rel) const {
  std::ifstream in(Host(rel), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(const std::string& rel) const {
  struct stat st {};
  return lstat(Host(rel).c_str(), &st) == 0;
}

std::string KernelPath(const std::string& hostPath) {
  std::string out = "C:";
  for (char c : hostPath) {
    if (c == '/') {
      out.push_back('\\');
    } else if (c == '\\') {
      out += plat::kBackslashStandInUtf8;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

// Copies the entries of one result buffer, checking the chain as it goes.
void CollectEntries(const char* buf, ULONG cbBuf, ULONG count, std::vector<Found>* out) {
  size_t offset = 0;
  for (ULONG i = 0; i < count; ++i) {
    FILEFINDBUF3 e{};
    const size_t fixed = offsetof(FILEFINDBUF3, achName);
    ASSERT_LE(offset + fixed, cbBuf);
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
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(255);
    }
    _exit(fn(arg));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace kerneltest
