// Giving the terminal back on every way out, and holding standard error meanwhile.
//
// While the desktop owns the terminal, a process-wide restore record is armed: the terminal's
// descriptor, its saved settings, a pre-built reset byte string (mouse and paste reporting off,
// plain attributes, cursor shown, keypad and alternate screen left) and the held standard
// error (held_stderr.h). It is filled before it is armed and only read after, so the signal
// handlers can use it with async-signal-safe calls alone: stop frame output, write(2) the reset
// bytes, tcsetattr the saved settings, copy the held standard error out, then re-raise the
// signal with the action it had before. Handled so: every signal whose default action ends the
// process (SIGKILL aside), real-time signals included, unless the process was started with it
// ignored or has a handler of its own for it (which then does not end it: a profiler's SIGPROF);
// the crash signals and SIGTERM, SIGHUP, SIGINT, SIGQUIT are taken over from any handler, which
// runs after the restore. The handlers run on the thread's alternate signal stack
// (signal_stack.h). An atexit
// hook does the same for an exit that skips Close. The record is written only by the display
// thread (Arm/Disarm); `armed` is the one flag that says whether it is valid, and the first
// restore to clear it is the only one that runs.
//
// SIGPIPE is the exception: raised by a write of the program's own to a pipe nobody reads
// (standard error under `talvero DIR 2>&1 | true`), it is ignored, so that the write fails and
// the program goes on; sent from outside, it ends the program as the others do. Its handler
// stays installed after Disarm, since reports are written also after the desktop closed.
//
// Frame output goes through a gate (OutputTurn): a restore closes it and waits until a frame
// being written is out, so that nothing of a frame follows the reset on the terminal. A stop
// (Ctrl+Z, SIGTSTP) leaves it closed until the driver takes the terminal again (ResumeOutput).
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace plat::term {

// The longest reset string the record holds, padding included (NULs at the terminal's speed).
inline constexpr size_t kResetMax = 4096;

struct RestoreSetup {
  int ttyFd = -1;
  termios saved{};
  std::string_view resetBytes;  // copied; at most kResetMax bytes
  bool holdStderr = false;
  int notifyFd = -1;  // written 'w' on SIGWINCH, 'c' when the process continues after a stop
};

// Arms the restore and installs the signal handlers. False if the reset string is too long.
bool ArmRestore(const RestoreSetup& setup);
// Restores the terminal and writes out the held standard error (once), then removes the
// handlers. Safe to call when not armed.
void RestoreAndDisarm();
// The suspend key: gives the terminal back and stops the process as SIGTSTP would. Returns
// after the process continues (the caller then takes the terminal again and redraws).
void SuspendSelf();

// One write to the terminal: while it lives, the signals that come from outside are held back
// on this thread (delivered when it ends) and a restore on another thread waits for it. Write
// nothing unless `allowed()`: the terminal has been given back.
class OutputTurn {
 public:
  OutputTurn();
  ~OutputTurn();
  OutputTurn(const OutputTurn&) = delete;
  OutputTurn& operator=(const OutputTurn&) = delete;
  bool allowed() const { return allowed_; }

 private:
  sigset_t oldMask_;
  bool allowed_ = false;
};

// After a stop, when the driver takes the terminal again: output may go out again.
void ResumeOutput();

}  // namespace plat::term
