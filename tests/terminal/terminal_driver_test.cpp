// The terminal driver on a real pseudo-terminal: what it does to the terminal when it opens and
// closes, its input and resize events, and the ways out that must leave the terminal as found
// (Close, fatal signals, a crash, the suspend key).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "display/terminal/end_now.h"
#include "display/terminal/terminal.h"
#include "pty_fixture.h"
#include "support/temp_tree.h"
#include "vt_model.h"

namespace {

// waitpid with a hang guard: a child that neither ends nor stops in time is killed, and the
// test fails instead of hanging.
pid_t WaitChild(pid_t pid, int* status, int flags) {
  for (int i = 0; i < 3000; ++i) {
    const pid_t r = waitpid(pid, status, flags | WNOHANG);
    if (r != 0) return r;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  return -1;
}

using plat::InputEvent;
using term_test::Pty;

constexpr const char* kTerm = "xterm-256color";

bool Cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

// Collects events until `n` have arrived or a generous hang guard runs out.
std::vector<InputEvent> Collect(plat::DisplayDriver& d, size_t n) {
  std::vector<InputEvent> out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.size() < n && std::chrono::steady_clock::now() < until) d.WaitInput(100, out);
  return out;
}

class TerminalDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", kTerm, 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    const char* tmp = std::getenv("TMPDIR");
    tmpdir_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
  }
  // Some tests take the temporary directory away; the tests after them have it back.
  void TearDown() override {
    if (tmpdir_) {
      setenv("TMPDIR", tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  Pty pty_;
  std::optional<std::string> tmpdir_;
};

TEST_F(TerminalDriverTest, OpenTakesTheTerminalAndCloseGivesItBack) {
  const termios before = pty_.Settings();
  ASSERT_TRUE(Cooked(before));
  auto d = plat::MakeTerminalDriverOn(pty_.path());
  std::string why;
  ASSERT_TRUE(d->Open(why)) << why;
  EXPECT_EQ(d->Cols(), 100);
  EXPECT_EQ(d->Rows(), 30);
  EXPECT_FALSE(Cooked(pty_.Settings()));
  plat::Surface s(100, 30);
  plat::DrawText(s, 2, 3, "hello", plat::Role::Window, 20);
  d->Present(s);
  ASSERT_TRUE(pty_.WaitOutput("hello"));
  term_test::VtModel vt(100, 30);
  vt.Apply(pty_.Output());
  EXPECT_TRUE(vt.altScreen());
  for (const char* mode : {"?1000", "?1002", "?1006", "?2004"}) {
    EXPECT_EQ(vt.modesOn.count(mode), 1u) << mode;
  }
  EXPECT_EQ(vt.RowText(3).substr(2, 5), "hello");

  d->Close();
  d->Close();  // twice is harmless
  EXPECT_TRUE(SameSettings(pty_.Settings(), before));
  ASSERT_TRUE(pty_.WaitOutput("\x1b[?1049l"));
  term_test::VtModel after(100, 30);
  after.Apply(pty_.Output());
  EXPECT_FALSE(after.altScreen());
  EXPECT_TRUE(after.modesOn.empty() || after.modesOn == std::set<std::string>{"?25"});
}

TEST_F(TerminalDriverTest, PaddingOfTheVtEntriesNeverReachesTheScreen) {
  // Their entries pad cursor moves ($<5>), attributes ($<2>) and clearing ($<50>): padding is
  // for the sender, and text written where it does not belong shifts the rows behind it.
  for (const char* term : {"vt100", "vt102"}) {
    SCOPED_TRACE(term);
    setenv("TERM", term, 1);
    Pty pty(80, 24);
    auto d = plat::MakeTerminalDriverOn(pty.path());
    std::string why;
    ASSERT_TRUE(d->Open(why)) << why;
    plat::Surface s(80, 24);
    plat::DrawText(s, 2, 3, "hello", plat::Role::Window, 20);
    plat::DrawText(s, 40, 12, "selected", plat::Role::Selected, 20);
    d->Present(s);
    plat::DrawText(s, 70, 23, "end", plat::Role::TitleActive, 20);  // a change: moves, styles
    d->Present(s);
    d->Close();
    ASSERT_TRUE(pty.WaitOutput("\x1b[?1l\x1b>")) << "keypad off, written last";
    const std::string out = pty.Output();
    EXPECT_EQ(out.find("$<"), std::string::npos);
    // No alternate screen on these terminals: what they show after exit is the last frame.
    term_test::VtModel vt(80, 24);
    vt.Apply(out);
    EXPECT_EQ(vt.leaks(), 0);
    for (int row = 0; row < 24; ++row) {
      EXPECT_EQ(vt.RowText(row).find("$<"), std::string::npos) << row << ": " << vt.RowText(row);
    }
    EXPECT_EQ(vt.RowText(3).substr(2, 5), "hello");
    EXPECT_EQ(vt.RowText(12).substr(40, 8), "selected");
    EXPECT_EQ(vt.RowText(23).substr(70, 3), "end");
  }
}

TEST_F(TerminalDriverTest, BadTerminalTypeFailsWithAReasonAndTouchesNothing) {
  const termios before = pty_.Settings();
  for (const char* term : {"no-such-terminal-type", "", "dumb", "evil\x1b]2;x\a\n"}) {
    setenv("TERM", term, 1);
    auto d = plat::MakeTerminalDriverOn(pty_.path());
    std::string why;
    EXPECT_FALSE(d->Open(why)) << term;
    EXPECT_NE(why.find("TERM"), std::string::npos) << why;
    for (unsigned char c : why) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "one plain line: " << why;
  }
  std::string why;
  EXPECT_FALSE(plat::MakeTerminalDriverOn("/nonexistent/tty")->Open(why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(SameSettings(pty_.Settings(), before));
  // A mark written after the failed opens arrives after anything they wrote.
  const int slave = open(pty_.path().c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(write(slave, "mark", 4), 4);
  close(slave);
  ASSERT_TRUE(pty_.WaitOutput("mark", 10000));
  EXPECT_EQ(pty_.Output(), "mark");
}

TEST_F(TerminalDriverTest, AResetSequenceTooLongToHoldIsRefusedWithItsOwnReason) {
  // A terminal type whose leaving of the alternate screen is 4.5 KiB long: more than the
  // restore can hold for a signal handler.
  test_support::TempTree tree;
  std::string rmcup = "\\E[?1049l";
  for (int i = 0; i < 1500; ++i) rmcup += "\\E[m";
  tree.File("long.src", "talvero-longreset|reset too long to hold,\n\tuse=xterm-256color, rmcup=" +
                            rmcup + ",\n");
  const std::string tic =
      "tic -x -o '" + tree.Path("db") + "' '" + tree.Path("long.src") + "' 2>/dev/null";
  if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "no terminfo compiler (tic)";
  setenv("TERMINFO", tree.Path("db").c_str(), 1);
  setenv("TERM", "talvero-longreset", 1);
  const termios before = pty_.Settings();
  auto d = plat::MakeTerminalDriverOn(pty_.path());
  std::string why;
  const bool opened = d->Open(why);
  unsetenv("TERMINFO");
  ASSERT_FALSE(opened);
  EXPECT_NE(why.find("reset sequence is too long"), std::string::npos) << why;
  EXPECT_EQ(why.find("already in use"), std::string::npos) << why;
  EXPECT_TRUE(SameSettings(pty_.Settings(), before));
  // Nothing was written: a mark written now is all the terminal got.
  const int slave = open(pty_.path().c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(write(slave, "mark", 4), 4);
  close(slave);
  ASSERT_TRUE(pty_.WaitOutput("mark"));
  EXPECT_EQ(pty_.Output(), "mark");
  // And the terminal is not held: a terminal type that fits opens at once.
  setenv("TERM", kTerm, 1);
  ASSERT_TRUE(d->Open(why)) << why;
  d->Close();
}

TEST_F(TerminalDriverTest, WithoutAControllingTerminalOpenFails) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = pty_.Fork();
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    std::string why;
    const bool ok = plat::MakeTerminalDriver()->Open(why);
    const ssize_t n = write(fds[1], why.data(), why.size());
    (void)n;
    _exit(ok ? 1 : 0);
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(WaitChild(pid, &status, 0), pid);
  char buf[512] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(n, 0);
  EXPECT_NE(std::string(buf).find("controlling terminal"), std::string::npos) << buf;
}

TEST_F(TerminalDriverTest, TypedBytesArriveAsEvents) {
  auto d = plat::MakeTerminalDriverOn(pty_.path());
  std::string why;
  ASSERT_TRUE(d->Open(why)) << why;
  pty_.Type(
      "\x1bOA"
      "q\x1b[<2;5;6M\x1b");
  const auto evs = Collect(*d, 4);
  ASSERT_EQ(evs.size(), 4u);
  EXPECT_EQ(evs[0].vk, VK_UP);
  EXPECT_EQ(evs[1].ch, U'q');
  EXPECT_EQ(evs[2].kind, InputEvent::Kind::Mouse);
  EXPECT_EQ(evs[2].button, 2);
  EXPECT_EQ(evs[3].vk, VK_ESC) << "a lone Esc is answered after the short delay";
  d->Close();
}

TEST_F(TerminalDriverTest, AMouseReportPastTheTerminalIsOnItsLastCell) {
  auto d = plat::MakeTerminalDriverOn(pty_.path());
  std::string why;
  ASSERT_TRUE(d->Open(why)) << why;
  struct Step {
    int cols, rows;  // the terminal's size before the report
    const char* report;
    int col, row;
  } steps[] = {
      {100, 30, "\x1b[<0;300000000;1M", 99, 0},
      {100, 30, "\x1b[<32;7;300000000M", 6, 29},
      {50, 10, "\x1b[<0;300000000;300000000m", 49, 9},  // the new size, after a resize
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.report);
    if (st.cols != d->Cols()) {
      pty_.SetSize(st.cols, st.rows);
      raise(SIGWINCH);
      const auto resize = Collect(*d, 1);
      ASSERT_EQ(resize.size(), 1u);
      ASSERT_EQ(resize[0].kind, InputEvent::Kind::Resize);
    }
    pty_.Type(st.report);
    const auto evs = Collect(*d, 1);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].kind, InputEvent::Kind::Mouse);
    EXPECT_EQ(evs[0].col, st.col);
    EXPECT_EQ(evs[0].row, st.row);
  }
  d->Close();
}

TEST_F(TerminalDriverTest, AVanishedTerminalIsReportedOnceAndNotWaitedForAgain) {
  auto d = plat::MakeTerminalDriverOn(pty_.path());
  std::string why;
  ASSERT_TRUE(d->Open(why)) << why;
  pty_.Type("q");
  ASSERT_EQ(Collect(*d, 1).size(), 1u);
  pty_.Hangup();
  const auto evs = Collect(*d, 1);
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].kind, InputEvent::Kind::Gone);
  // Nothing more comes, and the wait is a wait again (a dead terminal is not polled): only
  // Wake ends it.
  std::vector<InputEvent> more;
  d->Wake();
  d->WaitInput(60000, more);
  EXPECT_TRUE(more.empty());
  plat::Surface s(100, 30);
  plat::DrawText(s, 0, 0, "nobody sees this", plat::Role::Window, 20);
  d->Present(s);  // a write to a terminal that is gone fails quietly
  d->Close();
}

TEST_F(TerminalDriverTest, WakeEndsTheWaitAndResizeIsReported) {
  auto d = plat::MakeTerminalDriverOn(pty_.path());
  std::string why;
  ASSERT_TRUE(d->Open(why)) << why;
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    d->Wake();
  });
  std::vector<InputEvent> out;
  const auto start = std::chrono::steady_clock::now();
  d->WaitInput(60000, out);
  waker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "hang guard";
  EXPECT_TRUE(out.empty());

  pty_.SetSize(120, 40);
  raise(SIGWINCH);
  const auto evs = Collect(*d, 1);
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].kind, InputEvent::Kind::Resize);
  EXPECT_EQ(evs[0].cols, 120);
  EXPECT_EQ(evs[0].rows, 40);
  EXPECT_EQ(d->Cols(), 120);
  d->Close();
}

std::atomic<bool> g_neverTrue{false};

// Uses up the stack, a page a call (the flag keeps the compiler from seeing that it never ends).
[[gnu::noinline]] int OverflowStack(volatile char* caller) {
  volatile char frame[4096];
  frame[0] = caller ? static_cast<char>(caller[0] + 1) : 0;
  if (g_neverTrue.load()) return frame[0];
  return OverflowStack(frame) + frame[1];
}

// The key that makes the child below overflow its stack.
constexpr char32_t kOverflowKey = U'!';
// The key on which the child below ends at once, as the desktop's offer to end a program whose
// window does not close does, while one of its threads is blocked in the kernel for good.
constexpr char32_t kEndNowKey = U'#';

[[noreturn]] void EndNowWithAThreadBlocked() {
  int never[2];
  if (pipe(never) != 0) _exit(4);
  std::atomic<bool> reading{false};
  // Joinable: an end that waited for it, or ran destructors, would never come or would abort.
  std::thread blocked([&] {
    char c;
    reading = true;
    const ssize_t n = read(never[0], &c, 1);  // nobody writes
    (void)n;
  });
  while (!reading) std::this_thread::yield();
  plat::term::RestoreAndEndNow(plat::term::kEndedNowStatus);
}

// Runs the driver in a child whose standard error is the pty; `how` ends the child while the
// desktop is open, by the signal `wantSignal` or, when `wantExit` is given, with that exit
// status. The terminal must be back as it was (alternate screen left, mouse and paste reporting
// off, the cursor shown), and the held standard error written out after the screen was given
// back.
void ExpectRestoredAfter(Pty& pty, const std::function<void(pid_t)>& how, int wantSignal,
                         std::optional<int> wantExit = std::nullopt) {
  const termios before = pty.Settings();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = pty.Fork();
  if (pid == 0) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGABRT, wantSignal}) {
      signal(sig, SIG_DFL);  // whatever ctest left
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the signals that dump core leave no file behind
    dup2(pty.slave(), STDERR_FILENO);
    auto d = plat::MakeTerminalDriverOn(pty.path());
    std::string why;
    if (!d->Open(why)) _exit(3);
    plat::Surface s(100, 30);
    plat::DrawText(s, 0, 0, "desktop", plat::Role::Window, 20);
    d->Present(s);
    fputs("held report\n", stderr);
    const ssize_t n = write(ready[1], "r", 1);
    (void)n;
    std::vector<InputEvent> evs;
    for (;;) {
      d->WaitInput(100, evs);
      for (const InputEvent& ev : evs) {
        if (ev.ch == kOverflowKey) OverflowStack(nullptr);
        if (ev.ch == kEndNowKey) EndNowWithAThreadBlocked();
      }
      evs.clear();
    }
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(pty.Output().find("held report"), std::string::npos) << "held while the desktop is up";
  how(pid);
  int status = 0;
  ASSERT_EQ(WaitChild(pid, &status, 0), pid);
#if defined(TALVERO_SANITIZER)
  // A sanitizer reports a crash itself, after the restore, and exits.
  const bool sanitizerExit = wantSignal == SIGSEGV && WIFEXITED(status);
#else
  const bool sanitizerExit = false;
#endif
  if (wantExit) {
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), *wantExit);
  } else if (sanitizerExit) {
    EXPECT_NE(WEXITSTATUS(status), 0);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), wantSignal);
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  ASSERT_TRUE(pty.WaitOutput("held report"));
  const std::string out = pty.Output();
  EXPECT_LT(out.rfind("\x1b[?1049l"), out.find("held report"));
  term_test::VtModel vt(100, 30);
  vt.Apply(out.substr(0, out.find("held report")));
  EXPECT_FALSE(vt.altScreen());
  EXPECT_EQ(vt.modesOn.count("?1000") + vt.modesOn.count("?1002") + vt.modesOn.count("?1006") +
                vt.modesOn.count("?2004"),
            0u);
  EXPECT_EQ(vt.modesOn.count("?25"), 1u) << "the cursor shown";
}

TEST_F(TerminalDriverTest, HeldStandardErrorComesOutAfterClose) {
  const pid_t pid = pty_.Fork();
  if (pid == 0) {
    dup2(pty_.slave(), STDERR_FILENO);
    auto d = plat::MakeTerminalDriverOn(pty_.path());
    std::string why;
    if (!d->Open(why)) _exit(3);
    fputs("first line\n", stderr);
    std::string big(20000, 'x');  // more than a pipe would hold
    fputs(big.c_str(), stderr);
    fputs("\nlast line\n", stderr);
    d->Close();
    fputs("after close\n", stderr);  // goes straight through again
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(WaitChild(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(pty_.WaitOutput("after close"));
  const std::string out = pty_.Output();
  const size_t screenBack = out.rfind("\x1b[?1049l");
  ASSERT_NE(screenBack, std::string::npos);
  EXPECT_LT(screenBack, out.find("first line"));
  EXPECT_LT(out.find("first line"), out.find("last line"));
  EXPECT_LT(out.find("last line"), out.find("after close"));
  EXPECT_NE(out.find(std::string(20000, 'x')), std::string::npos) << "nothing lost";
}

// Runs `report` in a child whose standard error is the pty while the desktop is open, then
// closes it and runs `afterClose`; returns what the terminal got after the screen was given
// back.
std::string HeldThenWrittenOut(
    Pty& pty, const std::function<void()>& report,
    const std::function<void()>& afterClose = [] {}) {
  const pid_t pid = pty.Fork();
  if (pid == 0) {
    dup2(pty.slave(), STDERR_FILENO);
    auto d = plat::MakeTerminalDriverOn(pty.path());
    std::string why;
    if (!d->Open(why)) _exit(3);
    report();
    d->Close();
    afterClose();
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(WaitChild(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string mark = "<after the child>";
  EXPECT_EQ(write(pty.slave(), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
  EXPECT_TRUE(pty.WaitOutput(mark));
  const std::string out = pty.Output();
  // The reports begin with a line end; what comes before is the reset.
  const size_t back = out.rfind("\x1b[?1049l");
  EXPECT_NE(back, std::string::npos);
  const size_t from = out.find("\r\n", back == std::string::npos ? 0 : back);
  return out.substr(from, out.find(mark) - from);
}

TEST_F(TerminalDriverTest, AHeldReportNamingAHostileFileComesOutVisible) {
  const std::string after = HeldThenWrittenOut(pty_, [] {
    fputs(
        "\nreport: cannot read /t/\x1b]2;PWNED\a\x1b[?1049h\xff\xc2\x9b"
        "2J.",
        stderr);
  });
  EXPECT_EQ(after, "\r\nreport: cannot read /t/^[]2;PWNED^G^[[?1049h\\xFF<U+009B>2J.");
  EXPECT_EQ(after.find('\x1b'), std::string::npos) << "no escape byte after the reset";
}

// The hold is read back in blocks of 4 KiB: a drive prefix that one read cuts (after its "C", or
// after its ":") is written as it is in the whole report.
TEST_F(TerminalDriverTest, AHeldPathCutBetweenTwoReadsComesOutAsTheDesktopDrawsIt) {
  constexpr size_t kRead = 4096;
  for (size_t beforeCut : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE(beforeCut);
    // "\n" and the filler, then " C:\tmp\x" with its first `beforeCut` bytes after the blank
    // in the first read.
    const std::string filler(kRead - 2 - beforeCut, 'x');
    const std::string after =
        HeldThenWrittenOut(pty_, [&] { fputs(("\n" + filler + " C:\\tmp\\x").c_str(), stderr); });
    const std::string lead = "\r\n" + filler;
    ASSERT_EQ(after.compare(0, lead.size(), lead), 0) << "the filler came out whole";
    EXPECT_EQ(after.substr(lead.size()), " /tmp/x");
  }
}

TEST_F(TerminalDriverTest, AReportWrittenStraightToTheTerminalComesOutVisibleToo) {
  // After the desktop closed (and before it opens) standard error is the terminal itself.
  const std::string after = HeldThenWrittenOut(
      pty_, [] {}, [] { fputs("\nafter close: /t/\x1b]2;PWNED\a\xff.", stderr); });
  EXPECT_EQ(after, "\r\nafter close: /t/^[]2;PWNED^G\\xFF.");
}

TEST_F(TerminalDriverTest, WithoutATemporaryFileStandardErrorIsHeldInMemory) {
  // TMPDIR is a file, so no temporary file can be made in it (permissions would not stop root).
  // Held all the same: nothing on the terminal while the desktop is up, all of it after.
  setenv("TMPDIR", "/dev/null", 1);
  ExpectRestoredAfter(
      pty_, [](pid_t pid) { kill(pid, SIGTERM); }, SIGTERM);
}

TEST_F(TerminalDriverTest, StandardErrorHeldInMemoryIsBoundedAndSaysWhatItDropped) {
  setenv("TMPDIR", "/dev/null", 1);
  const std::string fill(1 << 20, 'y');  // the bound
  const std::string after = HeldThenWrittenOut(pty_, [&] {
    fputs("\nreport first", stderr);
    fputs(fill.c_str(), stderr);
    fputs("\nreport last", stderr);
  });
  // The fill did not fit after the first report and was dropped whole; the last one fitted.
  EXPECT_EQ(after,
            "\r\nreport first\r\nreport last\r\n(standard error was held in 1 MiB of memory, "
            "which filled: 1048576 bytes written to it that did not fit were dropped)\r\n");
}

// How a run with standard error on the terminal ends.
enum class RunEnd { CloseThenExit, ExitWithoutClose, ReportAfterClose, FatalSignal, FailedStart };

TEST_F(TerminalDriverTest, TheLastReportEndsItsLineWhenTheProgramEnds) {
  // Reports begin with a line end and have none after them; the shell's prompt must still
  // start a line of its own. A report that ended its line gets no second one.
  struct Case {
    const char* name;
    RunEnd end;
    const char* report;
    const char* tail;  // what the terminal shows last: the report and one line end
  } cases[] = {
      {"held, then Close and exit", RunEnd::CloseThenExit, "\nheld report", "\r\nheld report\r\n"},
      {"held, ended by the report", RunEnd::CloseThenExit, "\nwhole line\n", "\r\nwhole line\r\n"},
      {"held, exit without Close", RunEnd::ExitWithoutClose, "\nleft open", "\r\nleft open\r\n"},
      {"written after Close", RunEnd::ReportAfterClose, "\nafter close", "\r\nafter close\r\n"},
      {"held, then SIGTERM", RunEnd::FatalSignal, "\nkilled", "\r\nkilled\r\n"},
      {"the desktop could not open", RunEnd::FailedStart, "\nstart failed", "\r\nstart failed\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const pid_t pid = pty.Fork();
    if (pid == 0) {
      signal(SIGTERM, SIG_DFL);  // whatever ctest left
      dup2(pty.slave(), STDERR_FILENO);
      if (c.end == RunEnd::FailedStart) setenv("TERM", "no-such-terminal-type", 1);
      auto d = plat::MakeTerminalDriverOn(pty.path());
      std::string why;
      if (d->Open(why) != (c.end != RunEnd::FailedStart)) _exit(3);
      if (c.end == RunEnd::ReportAfterClose) d->Close();
      fputs(c.report, stderr);
      if (c.end == RunEnd::CloseThenExit) d->Close();
      if (c.end == RunEnd::FatalSignal) raise(SIGTERM);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(WaitChild(pid, &status, 0), pid);
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0,
              c.end == RunEnd::FatalSignal ? SIGTERM : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 0, 0);
    // Everything the child wrote is queued ahead of this mark.
    const std::string mark = "<after the child>";
    ASSERT_EQ(write(pty.slave(), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    ASSERT_TRUE(pty.WaitOutput(mark));
    const std::string out = pty.Output();
    const std::string shown = out.substr(0, out.find(mark));
    // (A sanitizer's note at exit may follow; it does not go through stderr.)
    const std::string tail = c.tail;
    const size_t at = shown.rfind(tail);
    EXPECT_NE(at, std::string::npos) << shown;
    if (at != std::string::npos) {
      EXPECT_NE(shown.compare(at + tail.size(), 2, "\r\n"), 0) << "one line end only: " << shown;
    }
  }
}

TEST_F(TerminalDriverTest, FatalSignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    Pty pty;
    ExpectRestoredAfter(
        pty, [sig](pid_t pid) { kill(pid, sig); }, sig);
  }
}

TEST_F(TerminalDriverTest, EverySignalThatWouldEndTheProgramRestoresTheTerminalFirst) {
  // Each dies of its signal as before, once the terminal is back. SIGPIPE here is one sent from
  // outside; the one a write raises is below.
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                  SIGTRAP, SIGPIPE, SIGPWR, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(sig));
    Pty pty;
    ExpectRestoredAfter(
        pty, [sig](pid_t pid) { kill(pid, sig); }, sig);
  }
}

TEST_F(TerminalDriverTest, AStackOverflowRestoresTheTerminal) {
  // The handler runs on the thread's alternate signal stack: its own stack is used up.
  ExpectRestoredAfter(
      pty_, [this](pid_t) { pty_.Type(std::string(1, static_cast<char>(kOverflowKey))); }, SIGSEGV);
}

TEST_F(TerminalDriverTest, EndingNowRestoresTheTerminalWithoutWaitingForABlockedThread) {
  ExpectRestoredAfter(
      pty_, [this](pid_t) { pty_.Type(std::string(1, static_cast<char>(kEndNowKey))); }, 0,
      plat::term::kEndedNowStatus);
}

TEST_F(TerminalDriverTest, AWriteToAClosedStandardErrorFailsAndTheProgramGoesOn) {
  // As under `talvero DIR 2>&1 | true`: standard error is a pipe nobody reads.
  int dead[2];
  ASSERT_EQ(pipe(dead), 0);
  close(dead[0]);
  const pid_t pid = pty_.Fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // whatever ctest left
    dup2(dead[1], STDERR_FILENO);
    auto d = plat::MakeTerminalDriverOn(pty_.path());
    std::string why;
    if (!d->Open(why)) _exit(3);
    const bool failed = fputs("\nreport during the desktop", stderr) == EOF;
    const bool writeFailed = write(STDERR_FILENO, "x", 1) < 0 && errno == EPIPE;
    d->Close();
    const bool afterFailed = fputs("\nreport after it", stderr) == EOF;
    _exit(failed && writeFailed && afterFailed ? 0 : 4);
  }
  close(dead[1]);
  int status = 0;
  ASSERT_EQ(WaitChild(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TerminalDriverTest, AnIgnoredSignalStaysIgnored) {
  // Started with SIGINT ignored (nohup, a background job): SIGINT neither ends the program nor
  // takes the terminal from it.
  const pid_t pid = pty_.Fork();
  if (pid == 0) {
    signal(SIGINT, SIG_IGN);
    auto d = plat::MakeTerminalDriverOn(pty_.path());
    std::string why;
    if (!d->Open(why)) _exit(3);
    raise(SIGINT);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    const bool stillIgnored = now.sa_handler == SIG_IGN;
    d->Close();
    _exit(stillIgnored ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(WaitChild(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

std::atomic<int> g_ownHandlerRuns{0};

TEST_F(TerminalDriverTest, ASignalHandlerOfTheProcessesOwnIsKept) {
  // A profiler's SIGPROF, a program's SIGUSR1: signals that would end the process by default but
  // that it handles itself go on being handled so; they neither end it nor take the terminal.
  for (int sig : {SIGPROF, SIGUSR1, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(sig));
    Pty pty;
    const pid_t pid = pty.Fork();
    if (pid == 0) {
      signal(sig, [](int) { g_ownHandlerRuns.fetch_add(1); });
      auto d = plat::MakeTerminalDriverOn(pty.path());
      std::string why;
      if (!d->Open(why)) _exit(3);
      const termios raw = pty.Settings();
      raise(sig);
      const bool kept = g_ownHandlerRuns.load() == 1 && SameSettings(pty.Settings(), raw);
      d->Close();
      _exit(kept ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(WaitChild(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST_F(TerminalDriverTest, ACrashRestoresTheTerminal) {
  // SIGABRT stands for a crash; the same handler serves SIGSEGV, SIGBUS, SIGFPE and SIGILL.
  ExpectRestoredAfter(
      pty_, [](pid_t pid) { kill(pid, SIGABRT); }, SIGABRT);
}

TEST_F(TerminalDriverTest, CtrlZSuspendsAndContinueTakesTheTerminalAgain) {
  const termios before = pty_.Settings();
  const pid_t pid = pty_.Fork();
  if (pid == 0) {
    // A group of its own whose parent is in another group of the session: a stop signal is
    // never discarded as it would be in an orphaned group (ctest need not run under a shell).
    setpgid(0, 0);
    auto d = plat::MakeTerminalDriverOn(pty_.path());
    std::string why;
    if (!d->Open(why)) _exit(3);
    plat::Surface s(100, 30);
    plat::DrawText(s, 0, 0, "before-stop", plat::Role::Window, 20);
    d->Present(s);
    std::vector<InputEvent> evs;
    for (;;) d->WaitInput(100, evs);
  }
  ASSERT_TRUE(pty_.WaitOutput("before-stop"));
  pty_.Type("\x1a");
  int status = 0;
  ASSERT_EQ(WaitChild(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameSettings(pty_.Settings(), before)) << "the shell gets a sane terminal";
  const size_t mark = pty_.Output().size();
  kill(pid, SIGCONT);
  // Back: raw again and the screen drawn whole.
  EXPECT_TRUE(pty_.WaitOutput("before-stop", 10000, mark));
  EXPECT_FALSE(Cooked(pty_.Settings()));
  kill(pid, SIGTERM);
  ASSERT_EQ(WaitChild(pid, &status, 0), pid);
  EXPECT_TRUE(SameSettings(pty_.Settings(), before));
}

// What the terminal gets after the alternate screen is left, as the reset ends (the title
// pushed at start is popped, say): the bytes of a Close on a terminal of its own.
std::string ResetTail() {
  Pty pty;
  auto d = plat::MakeTerminalDriverOn(pty.path());
  std::string why;
  if (!d->Open(why)) return "cannot open: " + why;
  d->Close();
  const std::string mark = "<end>";
  if (write(pty.slave(), mark.data(), mark.size()) < 0 || !pty.WaitOutput(mark)) return "no mark";
  const std::string out = pty.Output();
  const size_t at = out.rfind("\x1b[?1049l") + 8;
  return out.substr(at, out.find(mark) - at);
}

// A child whose display thread writes frame after frame while its main thread waits for
// signals, so that their handlers run on the main thread, beside the frames.
pid_t StartFrameStream(Pty& pty) {
  const pid_t pid = pty.Fork();
  if (pid != 0) return pid;
  setpgid(0, 0);  // stops are not discarded (see the suspend test)
  for (int sig : {SIGTSTP, SIGTERM}) signal(sig, SIG_DFL);  // whatever ctest left
  auto d = plat::MakeTerminalDriverOn(pty.path());
  std::string why;
  if (!d->Open(why)) _exit(3);
  std::thread display([&d] {
    plat::Surface s(100, 30);
    std::vector<InputEvent> evs;
    for (unsigned n = 0;; ++n) {
      for (int row = 0; row < 30; ++row) {
        plat::DrawText(s, 0, row, "frame " + std::to_string(n * 30 + row), plat::Role::Window, 40);
      }
      d->Present(s);
      d->WaitInput(0, evs);
    }
  });
  for (;;) pause();
}

// What the terminal got between the last reset before `mark` and `mark`.
std::string AfterTheLastReset(Pty& pty, const std::string& mark) {
  const std::string out = pty.Output();
  const size_t end = out.find(mark);
  const size_t reset = out.rfind("\x1b[?1049l", end);
  if (reset == std::string::npos) return "no reset";
  return out.substr(reset + 8, end - reset - 8);
}

TEST_F(TerminalDriverTest, AStopWhileFramesAreWrittenLeavesNoFrameAfterTheReset) {
  // The stop's handler runs on the main thread while the display thread writes frame after
  // frame: the reset must be the last thing the shell's screen gets, every time.
  const std::string tail = ResetTail();
  const pid_t pid = StartFrameStream(pty_);
  ASSERT_TRUE(pty_.WaitOutput("frame"));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    kill(pid, SIGTSTP);
    int status = 0;
    ASSERT_EQ(WaitChild(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    const std::string mark = "<stopped " + std::to_string(round) + ">";
    ASSERT_EQ(write(pty_.slave(), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    ASSERT_TRUE(pty_.WaitOutput(mark));
    EXPECT_EQ(AfterTheLastReset(pty_, mark), tail);
    kill(pid, SIGCONT);
    // Frames again, after the terminal was taken back.
    ASSERT_TRUE(pty_.WaitOutput("frame", 10000, pty_.Output().find(mark)));
  }
  kill(pid, SIGKILL);
  int status = 0;
  WaitChild(pid, &status, 0);
}

TEST_F(TerminalDriverTest, AFatalSignalWhileFramesAreWrittenLeavesNoFrameAfterTheReset) {
  const std::string tail = ResetTail();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    Pty pty;
    const pid_t pid = StartFrameStream(pty);
    ASSERT_TRUE(pty.WaitOutput("frame"));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(WaitChild(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string mark = "<after the child>";
    ASSERT_EQ(write(pty.slave(), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    ASSERT_TRUE(pty.WaitOutput(mark));
    EXPECT_EQ(AfterTheLastReset(pty, mark), tail);
  }
}

}  // namespace

namespace {

TEST(Locale, Utf8IsTakenFromTheEnvironmentAsSetlocaleWould) {
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  } cases[] = {
      {"", "", "C.UTF-8", true},
      {"", "", "C", false},
      {"C", "", "C.UTF-8", false},          // LC_ALL wins
      {"", "C.UTF-8", "C", true},           // then LC_CTYPE
      {"", "", "", false},                  // nothing set: the C locale
      {"", "", "xx_NOWHERE.UTF-8", false},  // not installed: falls back to C, as setlocale does
  };
  for (const Case& c : cases) {
    setenv("LC_ALL", c.all, 1);
    setenv("LC_CTYPE", c.ctype, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(plat::LocaleIsUtf8(), c.utf8) << c.all << "/" << c.ctype << "/" << c.lang;
  }
}

}  // namespace
