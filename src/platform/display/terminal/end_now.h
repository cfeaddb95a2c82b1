// The way out at once: for a program one of whose threads is blocked in the kernel for good (a
// file system that does not answer), which the user has chosen to end. Kept apart from
// restore.h, whose system headers clash with pmapi.h, so that the desktop can reach it.
#pragma once

namespace plat::term {

// The exit status of a process ended so (not the 0 of a program that ended as it meant to).
inline constexpr int kEndedNowStatus = 1;

// Ends the process now with `status`: the terminal given back and the held standard error written
// out as on every other way out (restore.h), then _exit, so that no thread is waited for and no
// exit handler or destructor runs. Any thread.
[[noreturn]] void RestoreAndEndNow(int status);

}  // namespace plat::term
