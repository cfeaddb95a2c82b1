// Standard error's last line. The program's reports each begin with a line end and have none
// after them, so on a terminal the last one would leave the shell's prompt glued to it. When
// standard error is a terminal, the stream the C library writes it through (`stderr`) is
// replaced by one that writes the same bytes to descriptor 2, unbuffered as before, and
// remembers whether the last of them ended a line; when the program exits (by exit(), or by a
// fatal signal once the terminal is given back) a line left open is ended. While descriptor 2 is
// a terminal (not the held file) the bytes are made visible on their way (visible_text.h).
//
// What is written to descriptor 2 by other means (a sanitizer's report, std::cerr, which keeps
// the C library's own stream) is not seen; the held standard error is, as it went through
// `stderr` on its way into the held file.
#pragma once

#include <cstddef>

namespace plat::term {

// Starts following standard error's last line, if it is not followed yet and descriptor 2 is a
// terminal now.
// `stderr` is replaced, so this runs before any other thread writes to it (the desktop's first
// Open, on the thread that starts the window system).
void FollowStderrLine();

// Ends standard error's line if the last byte written through `stderr` did not and descriptor 2
// is a terminal (not the held file). Called at exit by its own hook and by the restore's, after
// the held standard error is out, whichever runs last. Async-signal-safe.
void EndStderrLine();

// How many bytes written through `stderr` descriptor 2 did not take, as when the memory that
// holds standard error is full. Async-signal-safe.
size_t StderrBytesLost();

}  // namespace plat::term
