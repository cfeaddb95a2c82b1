// The reference scanners the scan benchmark measures beside the program, each in a child process
// of its own so that its CPU time, context switches and wall time are its alone:
//
// - a bare walker: getdents64 and one lstat (fstatat without following) per name, depth first,
//   each directory opened relative to its parent's descriptor, reading the directories the
//   program reads: "." and ".." and dot directories listed, not descended; symbolic links never
//   followed; a directory whose kernel pattern would pass 260 characters not read. Back to back,
//   and pausing 5 ms after each directory as the program does.
// - find with -printf, pruned of dot directories the same way, and du -s.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_trees.h"
#include "process_counters.h"

namespace scan_refs {

struct Usage {
  double cpuSeconds = 0;  // user + sys
  double wallSeconds = 0;
  long contextSwitches = 0;  // voluntary and involuntary
};

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `body` in a child process; its exit status is `body`'s result (0 to 255).
template <class Body>
Usage RunChild(Body body, int* status = nullptr) {
  const double wall0 = Now();
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  if (status) *status = st;
  return Usage{bench_counters::CpuSeconds(ru), Now() - wall0, bench_counters::Switches(ru)};
}

struct WalkCounts {
  long cDirs = 0;     // directories read
  long cEntries = 0;  // names listed, "." and ".." included
  long cBatches = 0;  // the program's batches of up to 100 entries
};

class Walker {
 public:
  explicit Walker(bool pause) : pause_(pause), names_(std::make_unique<char[]>(kRoom)) {}

  void Walk(const std::string& root, WalkCounts* counts) {
    counts_ = counts;
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) Read(fd, root.size());
  }

 private:
  static constexpr size_t kRoom = 32 * 1024;

  // Lists the directory open at `fd` (whose host path is `cchPath` long), then its subdirectories.
  void Read(int fd, size_t cchPath) {
    ++counts_->cDirs;
    std::vector<std::string> subdirs;
    const long cBefore = counts_->cEntries;
    for (long got; (got = getdents64(fd, names_.get(), kRoom)) > 0;) {
      for (long at = 0; at < got;) {
        const auto& d = *reinterpret_cast<const dirent64*>(names_.get() + at);
        at += d.d_reclen;
        struct stat st {};
        if (fstatat(fd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++counts_->cEntries;
        if (S_ISDIR(st.st_mode) && d.d_name[0] != '.' &&
            cchPath + 1 + strlen(d.d_name) <= bench_trees::kMaxReadHostPath) {
          subdirs.emplace_back(d.d_name);
        }
      }
    }
    counts_->cBatches += (counts_->cEntries - cBefore + 99) / 100;
    if (pause_) {
      const timespec ts{0, 5 * 1000 * 1000};
      nanosleep(&ts, nullptr);
    }
    for (const std::string& name : subdirs) {
      const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) Read(sub, cchPath + 1 + name.size());
    }
    close(fd);
  }

  bool pause_;
  std::unique_ptr<char[]> names_;
  WalkCounts* counts_ = nullptr;
};

// The walker in a child process; the counts come back through a pipe.
inline Usage RunWalker(const std::string& root, bool pause, WalkCounts* counts) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  const Usage u = RunChild([&] {
    close(fds[0]);
    WalkCounts c;
    Walker(pause).Walk(root, &c);
    const bool ok = write(fds[1], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
    return ok ? 0 : 1;
  });
  close(fds[1]);
  if (read(fds[0], counts, sizeof *counts) != static_cast<ssize_t>(sizeof *counts)) *counts = {};
  close(fds[0]);
  return u;
}

// A command with its output thrown away.
inline Usage RunCommand(const std::vector<std::string>& argv) {
  return RunChild([&] {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    return 127;
  });
}

// find listing what the program lists: the dot directories below the root printed, not entered.
inline Usage RunFind(const std::string& root) {
  return RunCommand({"find", root, "-mindepth", "1", "-type", "d", "-name", ".*", "-printf",
                     "%s %T@ %y\\n", "-prune", "-o", "-printf", "%s %T@ %y\\n"});
}

inline Usage RunDu(const std::string& root) { return RunCommand({"du", "-s", root}); }

}  // namespace scan_refs
