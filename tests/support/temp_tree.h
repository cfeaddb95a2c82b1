// A temporary tree of a test's own: a fresh directory under $TMPDIR (or /tmp) that the test fills
// with directories and files, removed with everything in it when the test ends (entries a test
// made unreachable included).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace test_support {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The host path of the tree (no trailing slash), and of an entry below it ("" is the root).
  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
  // The platform's path of an entry below the tree ("C:" and backslashes). `rel` is in the
  // platform's notation already (backslashes are separators there).
  std::string Kernel(const std::string& rel = "") const;

  // Makes a directory (and the directories missing above it) with this mode.
  void Dir(const std::string& rel, mode_t mode = 0755) const;
  // Makes a file (and the directories missing above it) holding `content`, with this mode.
  void File(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const;
  // Makes a file of cb bytes (a hole: nothing is written).
  void SizedFile(const std::string& rel, size_t cb) const;
  // n empty files named prefix0000 .. in the directory rel ("" is the root).
  void Files(const std::string& rel, int n, const std::string& prefix = "f") const;

  // Gives the entry (a link itself, not its target) this last-write time, in local time as the
  // directory search reports it.
  void SetWriteTime(const std::string& rel, int year, int month, int day, int hours = 0,
                    int minutes = 0, int seconds = 0) const;

  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;  // the entry itself (a dangling link counts)

 private:
  std::string root_;
};

// The platform's notation of an absolute host path ("C:\tmp\x"), each name in its kernel form.
std::string KernelPath(const std::string& hostPath);

}  // namespace test_support
