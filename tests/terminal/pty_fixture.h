// A pseudo-terminal for driver tests: the driver opens the slave side by its path, the test
// plays the terminal on the master side. Everything the driver writes is drained into memory
// by a reader thread (so the driver never blocks on a full pty).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace term_test {

class Pty {
 public:
  Pty(int cols = 100, int rows = 30);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  // Types bytes as the terminal's keyboard would.
  void Type(const std::string& bytes);
  void SetSize(int cols, int rows);
  // The terminal goes away: its master side is closed (what the driver wrote is kept).
  void Hangup();
  termios Settings() const;
  // fork() with the reader thread stopped: a child of a threaded process must not inherit a
  // lock (the heap's, say) held by another thread. The child must not use this Pty's output.
  pid_t Fork();
  // What the driver wrote so far.
  std::string Output();
  // Waits (hang guard only) until the output holds `text`, at `from` or after.
  bool WaitOutput(const std::string& text, int timeoutMs = 10000, size_t from = 0);

 private:
  void StartReader();
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::mutex mutex_;  // guards output_
  std::string output_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace term_test
