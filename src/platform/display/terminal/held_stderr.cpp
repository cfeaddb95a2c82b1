#include "display/terminal/held_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/terminal/stderr_line.h"
#include "display/terminal/visible_text.h"
#include "display/terminal/write_fully.h"

namespace plat::term {

namespace {

// The hold (see held_stderr.h for who writes and reads it).
struct Hold {
  int fd = -1;           // the file standard error goes to, or -1
  int originalErr = -1;  // a copy of the standard error the process had
  bool inMemory = false;
  size_t lostBefore = 0;  // StderrBytesLost() when the hold began
};

Hold g_hold;

// An unlinked temporary file in $TMPDIR (or /tmp).
int TemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string path =
      (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/talvero-stderr-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

// An anonymous memory file of kMemoryHoldBytes that can neither grow nor shrink: a write past
// its end fails, so the hold stays bounded whatever is written.
int MemoryFile() {
  const int fd = memfd_create("talvero-stderr", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(kMemoryHoldBytes)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsTerminal(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0;  // isatty, in async-signal-safe terms
}

void SinkToFd(void* ctx, const char* bytes, size_t n) {
  WriteFully(*static_cast<int*>(ctx), bytes, n);
}

// Appends the decimal form of `n` (async-signal-safe).
size_t FormatCount(size_t n, char* out) {
  char digits[24];
  size_t len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (size_t i = 0; i < len; ++i) out[i] = digits[len - 1 - i];
  return len;
}

// The end of a hold that could not take everything: how much of what was written was dropped.
void NoteDropped(int fd, bool inMemory, size_t dropped) {
  char note[160];
  size_t n = 0;
  auto put = [&](const char* text) {
    const size_t len = std::strlen(text);
    std::memcpy(note + n, text, len);
    n += len;
  };
  put(inMemory ? "\n(standard error was held in 1 MiB of memory, which filled: "
               : "\n(standard error could not all be held: ");
  if (dropped > 0) {
    n += FormatCount(dropped, note + n);
    put(" bytes written to it that did not fit were dropped)\n");
  } else {
    put("what came after was dropped)\n");
  }
  WriteFully(fd, note, n);
}

// Copies the held text, bytes [0, end) of the hold, to `fd`: escaped when it is a terminal.
void CopyOut(int fd, off_t end) {
  const bool escape = IsTerminal(fd);
  char buf[4096];
  size_t kept = 0;     // a cut sequence carried over to the next read
  char before = '\n';  // the byte written before it
  off_t off = 0;
  while (off < end) {
    const size_t want = static_cast<size_t>(std::min<off_t>(end - off, sizeof buf - kept));
    const ssize_t n = pread(g_hold.fd, buf + kept, want, off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    off += n;
    const size_t have = kept + static_cast<size_t>(n);
    if (!escape) {
      WriteFully(fd, buf, have);
      continue;
    }
    const size_t used =
        WriteVisible(std::string_view(buf, have), off >= end, SinkToFd, &fd, before);
    if (used > 0) before = buf[used - 1];
    kept = have - used;
    std::memmove(buf, buf + used, kept);
  }
  if (escape && kept > 0) WriteVisible(std::string_view(buf, kept), true, SinkToFd, &fd, before);
}

}  // namespace

bool HoldStderr() {
  bool inMemory = false;
  int fd = TemporaryFile();
  if (fd < 0) {
    fd = MemoryFile();
    inMemory = true;
  }
  if (fd < 0) return false;
  const int original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (original < 0 || dup2(fd, STDERR_FILENO) < 0) {
    if (original >= 0) close(original);
    close(fd);
    return false;
  }
  g_hold.fd = fd;
  g_hold.originalErr = original;
  g_hold.inMemory = inMemory;
  g_hold.lostBefore = StderrBytesLost();
  return true;
}

void ReleaseHeldStderr() {
  if (g_hold.fd < 0) return;
  // Descriptor 2 shares the hold's file offset: it ends where the last write did (the memory
  // file's size is its bound, not what was written).
  const off_t end = lseek(g_hold.fd, 0, SEEK_CUR);
  dup2(g_hold.originalErr, STDERR_FILENO);
  CopyOut(STDERR_FILENO, end);
  // A write that does not fit in the memory file fails whole; a shorter one after it may fit.
  // (A temporary file drops writes only when its file system is full.)
  const size_t lost = StderrBytesLost() - g_hold.lostBefore;
  const bool full = g_hold.inMemory && end >= static_cast<off_t>(kMemoryHoldBytes);
  if (lost > 0 || full) NoteDropped(STDERR_FILENO, g_hold.inMemory, lost);
  close(g_hold.fd);
  close(g_hold.originalErr);
  g_hold = Hold{};
}

}  // namespace plat::term
