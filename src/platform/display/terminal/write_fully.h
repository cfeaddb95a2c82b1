// Writing all of a byte string to a descriptor with write(2) alone, so that signal handlers may
// use it: retried when interrupted, given up when the descriptor takes nothing more.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace plat::term {

inline void WriteFully(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace plat::term
