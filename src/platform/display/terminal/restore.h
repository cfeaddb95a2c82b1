// Giving the terminal back on every way out, and holding standard error meanwhile.
//
// While the desktop owns the terminal, a process-wide restore record is armed: the terminal's
// descriptor, its saved settings, a pre-built reset byte string (mouse and paste reporting off,
// plain attributes, cursor shown, keypad and alternate screen left) and the held standard
// error. It is filled before it is armed and only read after, so the signal handlers
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals) can use it with async-signal-safe
// calls alone: write(2) the reset bytes, tcsetattr the saved settings, copy the held standard
// error out with pread/write, then re-raise the signal with the action it had before. An atexit
// hook does the same for an exit that skips Close. The record is written only by the display
// thread (Arm/Disarm); `armed` is the one flag that says whether it is valid, and the first
// restore to clear it is the only one that runs.
//
// Standard error is held in an unlinked temporary file (so even a crash loses nothing): fd 2
// points at it while the desktop is open and is pointed back before its content is written out.
#pragma once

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

}  // namespace plat::term
