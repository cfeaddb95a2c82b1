#include "display/terminal/stderr_line.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "display/terminal/visible_text.h"
#include "internal/guarded.h"

namespace plat::term {

namespace {

// Whether the last byte written through `stderr` was something other than a line end. Written
// by whichever thread writes to standard error, read at exit and by the fatal-signal handler:
// a lock-free atomic, so that the handler may read it.
std::atomic<bool> g_lineOpen{false};
// The last byte written to a terminal that way: where a path may begin in the next write
// (WriteVisible's `before`). Lock-free as the flag above.
std::atomic<char> g_lastByte{'\n'};
// Bytes written through `stderr` that descriptor 2 did not take (a full hold): lock-free too.
std::atomic<size_t> g_lost{0};
// Whether `stderr` has been replaced, with its lock: FollowStderrLine replaces it once.
Guarded<bool>& FollowState() { return NeverDestroyed<Guarded<bool>>(); }

bool StderrIsTerminal() {
  termios t{};
  return tcgetattr(STDERR_FILENO, &t) == 0;  // isatty, in async-signal-safe terms
}

// Writes to descriptor 2 and says how many bytes it took.
size_t WriteRaw(const char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t w = write(STDERR_FILENO, buf + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  return done;
}

// Writes to a terminal made visible; all or nothing, as far as the caller can tell.
size_t WriteVisibleRaw(const char* buf, size_t size) {
  bool whole = true;
  WriteVisible(
      std::string_view(buf, size), true,
      [](void* ctx, const char* bytes, size_t n) {
        if (WriteRaw(bytes, n) != n) *static_cast<bool*>(ctx) = false;
      },
      &whole, g_lastByte.load());
  if (size > 0) g_lastByte.store(buf[size - 1]);
  return whole ? size : 0;
}

// The replacement stream's write function: the bytes go to descriptor 2 as they came, made
// visible when it is a terminal (a report names files, and a name may hold anything). While
// standard error is held, descriptor 2 is the hold, and the text is made visible as it is
// written out.
ssize_t WriteThrough(void*, const char* buf, size_t size) {
  const size_t done = StderrIsTerminal() ? WriteVisibleRaw(buf, size) : WriteRaw(buf, size);
  if (done > 0) g_lineOpen.store(buf[done - 1] != '\n');
  g_lost.fetch_add(size - done);
  return static_cast<ssize_t>(done);  // fewer bytes than asked: the stream reports an error
}
}  // namespace

void FollowStderrLine() {
  auto following = FollowState().Lock();
  if (*following || !StderrIsTerminal()) return;
  cookie_io_functions_t io{};
  io.write = WriteThrough;
  FILE* through = fopencookie(nullptr, "w", io);
  if (through == nullptr) return;
  setvbuf(through, nullptr, _IONBF, 0);
  std::fflush(stderr);
  // The C library's own stream stays open: std::cerr writes through it.
  stderr = through;
  std::atexit(EndStderrLine);
  *following = true;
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
