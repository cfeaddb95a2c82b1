#include "display/terminal/restore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/terminal/stderr_line.h"

namespace plat::term {

namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The restore record (see restore.h). Written by the display thread before `armed` is set and
// after it is cleared; read by handlers only while it is set.
struct Record {
  std::atomic<bool> armed{false};
  std::atomic<bool> handlersInstalled{false};
  int ttyFd = -1;
  termios saved{};
  char reset[kResetMax];
  size_t resetLen = 0;
  int heldFd = -1;       // the temporary file standard error goes to, or -1
  int originalErr = -1;  // a copy of the standard error the process had
  std::atomic<int> notifyFd{-1};
  struct sigaction oldFatal[std::size(kFatalSignals)];
  struct sigaction oldTstp, oldCont, oldWinch;
};

Record g_record;  // the process-wide restore record: see the ownership note above
std::atomic<bool> g_atexitHooked{false};

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Terminal modes back as they were (async-signal-safe).
void ResetTerminal() {
  WriteAll(g_record.ttyFd, g_record.reset, g_record.resetLen);
  while (tcsetattr(g_record.ttyFd, TCSADRAIN, &g_record.saved) < 0 && errno == EINTR) {
  }
}

// Points fd 2 back at the original standard error and copies out what it held
// (async-signal-safe).
void ReleaseStderr() {
  if (g_record.heldFd < 0) return;
  dup2(g_record.originalErr, STDERR_FILENO);
  char buf[4096];
  off_t off = 0;
  for (;;) {
    const ssize_t n = pread(g_record.heldFd, buf, sizeof buf, off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    WriteAll(STDERR_FILENO, buf, static_cast<size_t>(n));
    off += n;
  }
  close(g_record.heldFd);
  close(g_record.originalErr);
  g_record.heldFd = -1;
  g_record.originalErr = -1;
}

void RestoreOnce() {
  if (!g_record.armed.exchange(false)) return;
  const int saved = errno;
  ResetTerminal();
  ReleaseStderr();
  errno = saved;
}

void Notify(char what) {
  const int fd = g_record.notifyFd.load();
  if (fd >= 0) {
    const ssize_t ignored = write(fd, &what, 1);
    (void)ignored;
  }
}

size_t FatalIndex(int sig) {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] == sig) return i;
  }
  return 0;
}

void OnFatal(int sig) {
  RestoreOnce();
  EndStderrLine();
  // Die as the signal would have had it: with the action it had before the desktop opened.
  sigaction(sig, &g_record.oldFatal[FatalIndex(sig)], nullptr);
  raise(sig);
}

void OnStop(int) {
  const int saved = errno;
  if (g_record.armed.load()) ResetTerminal();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // the stop happens here
  sigprocmask(SIG_BLOCK, &unblock, nullptr);    // blocked again until this handler returns
  sigaction(SIGTSTP, &mine, nullptr);
  Notify('c');
  errno = saved;
}

void OnCont(int) {
  const int saved = errno;
  Notify('c');
  errno = saved;
}

void OnWinch(int) {
  const int saved = errno;
  Notify('w');
  errno = saved;
}

void Install(int sig, void (*fn)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, old);
}

void AtExit() {
  RestoreOnce();
  EndStderrLine();
}

bool HoldStderr() {
  const char* dir = std::getenv("TMPDIR");
  std::string path =
      (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/talvero-stderr-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return false;
  unlink(path.c_str());
  const int original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (original < 0 || dup2(fd, STDERR_FILENO) < 0) {
    if (original >= 0) close(original);
    close(fd);
    return false;
  }
  g_record.heldFd = fd;
  g_record.originalErr = original;
  return true;
}

}  // namespace

bool ArmRestore(const RestoreSetup& setup) {
  if (setup.resetBytes.size() > kResetMax || g_record.armed.load()) return false;
  g_record.ttyFd = setup.ttyFd;
  g_record.saved = setup.saved;
  std::memcpy(g_record.reset, setup.resetBytes.data(), setup.resetBytes.size());
  g_record.resetLen = setup.resetBytes.size();
  g_record.heldFd = -1;
  g_record.originalErr = -1;
  if (setup.holdStderr) HoldStderr();  // without a temporary file, standard error goes through
  g_record.notifyFd.store(setup.notifyFd);
  g_record.armed.store(true);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    // A signal the process was started with ignored (nohup, a background job) stays ignored:
    // it cannot end the program, so there is nothing to restore for it.
    sigaction(kFatalSignals[i], nullptr, &g_record.oldFatal[i]);
    if (g_record.oldFatal[i].sa_handler == SIG_IGN) continue;
    Install(kFatalSignals[i], OnFatal, &g_record.oldFatal[i]);
  }
  Install(SIGTSTP, OnStop, &g_record.oldTstp);
  Install(SIGCONT, OnCont, &g_record.oldCont);
  Install(SIGWINCH, OnWinch, &g_record.oldWinch);
  g_record.handlersInstalled.store(true);
  if (!g_atexitHooked.exchange(true)) std::atexit(AtExit);
  return true;
}

void RestoreAndDisarm() {
  RestoreOnce();
  if (!g_record.handlersInstalled.exchange(false)) return;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &g_record.oldFatal[i], nullptr);
  }
  sigaction(SIGTSTP, &g_record.oldTstp, nullptr);
  sigaction(SIGCONT, &g_record.oldCont, nullptr);
  sigaction(SIGWINCH, &g_record.oldWinch, nullptr);
  g_record.notifyFd.store(-1);
}

void SuspendSelf() { kill(getpid(), SIGTSTP); }

}  // namespace plat::term
