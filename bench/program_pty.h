// The real program on a pseudo-terminal, for the benchmarks that measure it end to end: it is
// started on the slave side as a user would start it, and everything it writes is read from the
// master side by a thread of its own, each read stamped with the time it arrived. Also a small
// seeded generator of directory trees for it to fill.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// <termios.h> (through <pty.h>) names a default control character like the API's CTIME.
#undef CTIME

namespace bench_pty {

using Clock = std::chrono::steady_clock;

// A tree of `dirs` directories (nested up to four deep, so that windows show a hierarchy) with
// `files` files each on average, the same for the same seed.
inline void MakeTree(const std::string& root, int dirs, int files, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::vector<std::string> made = {root};
  mkdir(root.c_str(), 0755);
  for (int d = 0; d < dirs; ++d) {
    const std::string& parent = made[rng() % made.size()];
    const auto depth =
        std::count(parent.begin() + static_cast<std::ptrdiff_t>(root.size()), parent.end(), '/');
    const std::string& base = depth >= 4 ? root : parent;
    std::string dir = base + "/dir" + std::to_string(d);
    mkdir(dir.c_str(), 0755);
    const int n = static_cast<int>(rng() % static_cast<unsigned>(2 * files + 1));
    for (int f = 0; f < n; ++f) {
      const std::string file = dir + "/file" + std::to_string(f) + ".txt";
      const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
    }
    made.push_back(std::move(dir));
  }
}

// The program to run: the one built beside the benchmark, or another build of it named by
// TALVERO_BENCH_BINARY (to measure an older build side by side).
inline std::string ProgramBinary() {
  const char* other = std::getenv("TALVERO_BENCH_BINARY");
  return other && *other ? other : TALVERO_BINARY;
}

class ProgramOnPty {
 public:
  ProgramOnPty(const std::string& binary, const std::string& dir, int cols, int rows)
      : ProgramOnPty(std::vector<std::string>{binary, dir}, cols, rows) {}
  // argv[0] is the program's path.
  ProgramOnPty(const std::vector<std::string>& argv, int cols, int rows) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      execv(args[0], args.data());
      _exit(127);
    }
    reader_ = std::thread([this] { Read(); });
  }
  ~ProgramOnPty() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    reader_.join();
    close(master_);
  }
  ProgramOnPty(const ProgramOnPty&) = delete;
  ProgramOnPty& operator=(const ProgramOnPty&) = delete;

  pid_t pid() const { return pid_; }

  // Writes bytes as the keyboard would; returns the time just before the write and the amount
  // of output read until then (what shows the answer comes after it).
  size_t Type(const std::string& bytes, Clock::time_point* at) {
    size_t mark = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      mark = out_.size();
    }
    *at = Clock::now();
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
    return mark;
  }

  // Waits until the output after `from` holds `text`; `*when` is the arrival of the read that
  // completed it. False when `limit` passes first.
  bool WaitFor(const std::string& text, size_t from, Clock::duration limit,
               Clock::time_point* when = nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    size_t found = std::string::npos;
    const bool ok = changed_.wait_for(lock, limit, [&] {
      found = out_.find(text, from);
      return found != std::string::npos;
    });
    if (ok && when) {
      const size_t end = found + text.size();
      for (const Chunk& c : chunks_) {
        if (c.end >= end) {
          *when = c.at;
          break;
        }
      }
    }
    return ok;
  }

  // The last bytes of the output, control bytes escaped: for a report of what went wrong.
  std::string Tail(size_t n = 400) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string shown;
    for (const char c : out_.substr(out_.size() > n ? out_.size() - n : 0)) {
      if (static_cast<unsigned char>(c) < 0x20) {
        shown += "^" + std::string(1, static_cast<char>(c + 64));
      } else {
        shown += c;
      }
    }
    return shown;
  }

  // When each read since `from` arrived.
  std::vector<Clock::time_point> ReadsSince(Clock::time_point from) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Clock::time_point> at;
    for (const Chunk& c : chunks_) {
      if (c.at >= from) at.push_back(c.at);
    }
    return at;
  }

 private:
  struct Chunk {
    Clock::time_point at;
    size_t end;  // the output's size after this read
  };

  void Read() {
    char buf[65536];
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
      }
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      const ssize_t n = read(master_, buf, sizeof buf);
      const Clock::time_point at = Clock::now();
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        continue;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        out_.append(buf, static_cast<size_t>(n));
        chunks_.push_back(Chunk{at, out_.size()});
      }
      changed_.notify_all();
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::thread reader_;
  std::mutex mutex_;  // guards out_, chunks_ and stop_
  std::condition_variable changed_;
  std::string out_;
  std::vector<Chunk> chunks_;
  bool stop_ = false;
};

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when this goes.
class TempDir {
 public:
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvero-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    const std::string rm = "rm -rf '" + path_ + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace bench_pty
