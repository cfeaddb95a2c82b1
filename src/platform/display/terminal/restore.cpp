#include "display/terminal/restore.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/terminal/end_now.h"
#include "display/terminal/held_stderr.h"
#include "display/terminal/signal_stack.h"
#include "display/terminal/stderr_line.h"
#include "display/terminal/write_fully.h"

namespace plat::term {

namespace {

// Signals whose default action ends the process, the real-time ones aside (SIGRTMIN is not a
// constant). SIGKILL cannot be caught; nothing can restore the terminal after it.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
// Those a thread may receive in the middle of a write of its own: a fault, or SIGPIPE raised by
// the write itself. All others come from outside and are held back while a frame is written.
constexpr int kSynchronousSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS, SIGPIPE};
// Those handled whatever handler the process had for them, which runs after the restore (a
// sanitizer's report of a crash, say). Any other signal is handled only where its default
// action is in force: a handler of the process's own (a profiler's SIGPROF, say) does not end it.
constexpr int kAlwaysHandled[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT,
                                  SIGBUS,  SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr size_t kMaxFatal = std::size(kEndingSignals) + 64;

// The restore record (see restore.h). Written by the display thread before `armed` is set and
// after it is cleared; read by handlers only while it is set.
struct Record {
  std::atomic<bool> armed{false};
  std::atomic<bool> handlersInstalled{false};
  int ttyFd = -1;
  termios saved{};
  char reset[kResetMax];
  size_t resetLen = 0;
  std::atomic<int> notifyFd{-1};
  int fatal[kMaxFatal];  // the signals handled, and the actions they had before
  struct sigaction oldFatal[kMaxFatal];
  size_t fatalCount = 0;
  sigset_t heldBack;  // blocked on a thread while it writes to the terminal
  struct sigaction oldTstp, oldCont, oldWinch;
};

Record g_record;  // the process-wide restore record: see the ownership note above
std::atomic<bool> g_atexitHooked{false};
// The SIGPIPE handler stays installed once the desktop opened (see restore.h). The action it
// replaced: written by the display thread as it installs the handler, read by the handler.
struct sigaction g_oldPipe;

// The terminal output gate: whether frames may be written, and the thread (its kernel id) that
// is writing one, 0 when none. Lock-free atomics, read and written by the signal handlers.
std::atomic<bool> g_outputStopped{false};
std::atomic<pid_t> g_outputWriter{0};

// Closes the gate and waits until a frame being written by another thread is out, so that the
// reset that follows is the last thing the terminal gets (async-signal-safe). The wait is bounded:
// a writer stuck on a terminal that does not read (flow control) must not keep the restore away.
void StopOutput() {
  g_outputStopped.store(true);
  const pid_t self = gettid();
  timespec tick{0, 1000000};
  for (int i = 0; i < 2000; ++i) {
    const pid_t writer = g_outputWriter.load();
    if (writer == 0 || writer == self) return;  // self: a fault in the middle of the write
    nanosleep(&tick, nullptr);
  }
}

// Terminal modes back as they were, the reset bytes in one write (async-signal-safe).
void ResetTerminal() {
  WriteFully(g_record.ttyFd, g_record.reset, g_record.resetLen);
  while (tcsetattr(g_record.ttyFd, TCSADRAIN, &g_record.saved) < 0 && errno == EINTR) {
  }
}

void RestoreOnce() {
  if (!g_record.armed.exchange(false)) return;
  const int saved = errno;
  StopOutput();
  ResetTerminal();
  ReleaseHeldStderr();
  errno = saved;
}

void Notify(char what) {
  const int fd = g_record.notifyFd.load();
  if (fd >= 0) {
    const ssize_t ignored = write(fd, &what, 1);
    (void)ignored;
  }
}

const struct sigaction* OldAction(int sig) {
  for (size_t i = 0; i < g_record.fatalCount; ++i) {
    if (g_record.fatal[i] == sig) return &g_record.oldFatal[i];
  }
  return nullptr;
}

// Dies as the signal would have had it: with the action it had before the desktop opened.
void Die(int sig, const struct sigaction* old) {
  RestoreOnce();
  EndStderrLine();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, old ? old : &dfl, nullptr);
  raise(sig);  // delivered when this handler returns, or at once for a fault repeated
}

void OnFatal(int sig) { Die(sig, OldAction(sig)); }

// A write to a pipe nobody reads (standard error under `| true`) raises SIGPIPE in the writer:
// that write fails and the program goes on. One sent from outside ends the program as before.
void OnPipe(int sig, siginfo_t* info, void*) {
  const bool fromOutside = info && info->si_code <= 0 && info->si_pid != getpid();
  if (fromOutside) Die(sig, &g_oldPipe);
}

void OnStop(int) {
  const int saved = errno;
  if (g_record.armed.load()) {
    StopOutput();  // opened again by the driver when it takes the terminal back
    ResetTerminal();
  }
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

// Handlers run on the thread's alternate stack where it has one, so that a stack overflow still
// gives the terminal back; every signal is held off while one runs.
void Install(int sig, void (*fn)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(sig, &sa, old);
}

bool Contains(const int* begin, const int* end, int sig) {
  return std::find(begin, end, sig) != end;
}

// Whether the restore takes `sig` over. A signal the process was started with ignored (nohup, a
// background job) stays ignored: it cannot end the program, so there is nothing to restore for it.
bool TakeOver(int sig) {
  struct sigaction now {};
  if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return false;
  const bool dfl = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL;
  return dfl || Contains(std::begin(kAlwaysHandled), std::end(kAlwaysHandled), sig);
}

void InstallPipeHandler() {
  // A process started with SIGPIPE ignored keeps it so: its writes fail already.
  struct sigaction now {};
  if (sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnPipe) return;  // still ours
  struct sigaction sa {};
  sa.sa_sigaction = OnPipe;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_ONSTACK | SA_SIGINFO;
  sigaction(SIGPIPE, &sa, &g_oldPipe);
}

void InstallFatalHandlers() {
  g_record.fatalCount = 0;
  sigemptyset(&g_record.heldBack);
  sigaddset(&g_record.heldBack, SIGTSTP);
  auto handle = [](int sig) {
    if (!Contains(std::begin(kSynchronousSignals), std::end(kSynchronousSignals), sig)) {
      sigaddset(&g_record.heldBack, sig);
    }
    if (sig == SIGPIPE || !TakeOver(sig)) return;
    const size_t i = g_record.fatalCount++;
    g_record.fatal[i] = sig;
    Install(sig, OnFatal, &g_record.oldFatal[i]);
  };
  for (int sig : kEndingSignals) handle(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && g_record.fatalCount < kMaxFatal; ++sig) handle(sig);
  InstallPipeHandler();
}

void AtExit() {
  RestoreOnce();
  EndStderrLine();
}

}  // namespace

bool ArmRestore(const RestoreSetup& setup) {
  if (setup.resetBytes.size() > kResetMax || g_record.armed.load()) return false;
  EnsureSignalStack();
  g_record.ttyFd = setup.ttyFd;
  g_record.saved = setup.saved;
  std::memcpy(g_record.reset, setup.resetBytes.data(), setup.resetBytes.size());
  g_record.resetLen = setup.resetBytes.size();
  // Without a temporary file standard error is held in memory; if even that cannot be had, it
  // goes through.
  if (setup.holdStderr) HoldStderr();
  g_record.notifyFd.store(setup.notifyFd);
  g_outputStopped.store(false);
  g_record.armed.store(true);
  InstallFatalHandlers();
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
  for (size_t i = 0; i < g_record.fatalCount; ++i) {
    sigaction(g_record.fatal[i], &g_record.oldFatal[i], nullptr);
  }
  sigaction(SIGTSTP, &g_record.oldTstp, nullptr);
  sigaction(SIGCONT, &g_record.oldCont, nullptr);
  sigaction(SIGWINCH, &g_record.oldWinch, nullptr);
  g_record.notifyFd.store(-1);
}

void RestoreAndEndNow(int status) {
  RestoreOnce();
  EndStderrLine();
  _exit(status);
}

// Raised in the calling thread, so that the stop's handler runs here, before this returns.
void SuspendSelf() { raise(SIGTSTP); }

namespace {

// The calling thread's kernel id, asked of the kernel once per thread rather than once per frame.
// Only frames use it (the handlers ask the kernel): a forked child writes no frames.
pid_t ThisThreadId() {
  thread_local const pid_t id = gettid();
  return id;
}

}  // namespace

OutputTurn::OutputTurn() {
  pthread_sigmask(SIG_BLOCK, &g_record.heldBack, &oldMask_);
  g_outputWriter.store(ThisThreadId());
  allowed_ = !g_outputStopped.load();
  if (!allowed_) g_outputWriter.store(0);
}

OutputTurn::~OutputTurn() {
  if (allowed_) g_outputWriter.store(0);
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);  // what was held back is delivered now
}

void ResumeOutput() { g_outputStopped.store(false); }

}  // namespace plat::term
