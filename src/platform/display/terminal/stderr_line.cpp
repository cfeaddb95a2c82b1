#include "display/terminal/stderr_line.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat::term {

namespace {

// Whether the last byte written through `stderr` was something other than a line end. Written
// by whichever thread writes to standard error, read at exit and by the fatal-signal handler:
// a lock-free atomic, so that the handler may read it.
std::atomic<bool> g_lineOpen{false};
// Bytes written through `stderr` that descriptor 2 did not take (a full hold): lock-free too.
std::atomic<size_t> g_lost{0};
std::mutex g_followMutex;
bool g_following = false;  // guarded by g_followMutex: `stderr` has been replaced

// The replacement stream's write function: the bytes go to descriptor 2 as they came.
ssize_t WriteThrough(void*, const char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t w = write(STDERR_FILENO, buf + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  if (done > 0) g_lineOpen.store(buf[done - 1] != '\n');
  g_lost.fetch_add(size - done);
  return static_cast<ssize_t>(done);  // fewer bytes than asked: the stream reports an error
}

bool StderrIsTerminal() {
  termios t{};
  return tcgetattr(STDERR_FILENO, &t) == 0;  // isatty, in async-signal-safe terms
}

}  // namespace

void FollowStderrLine() {
  std::lock_guard<std::mutex> lock(g_followMutex);
  if (g_following || !StderrIsTerminal()) return;
  cookie_io_functions_t io{};
  io.write = WriteThrough;
  FILE* through = fopencookie(nullptr, "w", io);
  if (through == nullptr) return;
  setvbuf(through, nullptr, _IONBF, 0);
  std::fflush(stderr);
  // The C library's own stream stays open: std::cerr writes through it.
  stderr = through;
  std::atexit(EndStderrLine);
  g_following = true;
}

size_t StderrBytesLost() { return g_lost.load(); }

void EndStderrLine() {
  // While standard error is held it is a file: the line stays open for the hook that runs after
  // the held text is out.
  if (!g_lineOpen.load() || !StderrIsTerminal() || !g_lineOpen.exchange(false)) return;
  const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
}

}  // namespace plat::term
