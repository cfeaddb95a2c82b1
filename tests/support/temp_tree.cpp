/*
 * Gives a test a directory of its own and fills, dates and inspects it. The constructor makes
 * root_ and the destructor removes it with its contents; the methods in between name entries
 * relative to it through Path. Failing to create, write, size or date an entry throws, so a test
 * does not go on with an incomplete tree.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kernel/paths.h"

namespace test_support {
namespace {

void MakeParents(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

}  // namespace

TempTree::TempTree() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so it needs this writable
  // string.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvero_test_XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  root_ = std::filesystem::canonical(templ).string();
  // Readable by others, so that a child running as another user reaches what is inside.
  chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
  std::error_code ec;
  // Entries made unreadable by a test are made reachable again before removal.
  chmod(root_.c_str(), 0755);
  for (auto it = std::filesystem::recursive_directory_iterator(
           root_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the increment that enters the directory, so its restored mode already applies.
    // Links are passed over because chmod would follow them to their target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(root_, ec);
}

std::string TempTree::Kernel(const std::string& rel) const {
  // rel is appended as it stands, so separators inside it must already be backslashes.
  return rel.empty() ? KernelPath(root_) : KernelPath(root_) + "\\" + rel;
}

void TempTree::Dir(const std::string& rel, mode_t mode) const {
  const std::string p = Path(rel);
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  if (ec) throw std::runtime_error("cannot make " + p);
  // Sets the mode exactly, whatever the umask, but on the last directory only; parents created on
  // the way keep their default.
  chmod(p.c_str(), mode);
}

void TempTree::File(const std::string& rel, const std::string& content, mode_t mode) const {
  const std::string p = Path(rel);
  MakeParents(p);
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + p);
  // A short write counts as a failure, reported only after the descriptor is closed.
  const bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  chmod(p.c_str(), mode);
  if (!ok) throw std::runtime_error("cannot write " + p);
}

void TempTree::SizedFile(const std::string& rel, size_t cb) const {
  // Starts from File's default content; what truncate adds beyond that reads as zeros.
  File(rel);
  if (truncate(Path(rel).c_str(), static_cast<off_t>(cb)) != 0)
    throw std::runtime_error("cannot size " + Path(rel));
}

void TempTree::Files(const std::string& rel, int n, const std::string& prefix) const {
  for (int i = 0; i < n; i++) {
    char number[32];
    // Padding keeps name order equal to number order up to 9999: 7 becomes 0007, 199 becomes 0199.
    std::snprintf(number, sizeof number, "%04d", i);
    File((rel.empty() ? "" : rel + "/") + prefix + number);
  }
}

void TempTree::SetWriteTime(const std::string& rel, int year, int month, int day, int hours,
                            int minutes, int seconds) const {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0, so March 1996 is stored as 96 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hours;
  tm.tm_min = minutes;
  tm.tm_sec = seconds;
  // Lets mktime decide whether daylight saving time applies to that local time.
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  if (utimensat(AT_FDCWD, Path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the time of " + Path(rel));
}

std::string TempTree::Read(const std::string& rel) const {
  // A file that cannot be opened reads as an empty string; Exists tells it from an empty file.
  std::ifstream in(Path(rel), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempTree::Exists(const std::string& rel) const {
  struct stat st {};
  // lstat looks at a link itself, so a dangling link exists too.
  return lstat(Path(rel).c_str(), &st) == 0;
}

std::string KernelPath(const std::string& hostPath) {
  return "C:\\" + plat::kernel::KernelPathFromHost(hostPath);
}

}  // namespace test_support
