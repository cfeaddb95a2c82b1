// The terminal driver: takes the controlling terminal (raw mode, alternate screen, keypad, mouse
// modes 1000/1002/1006, bracketed paste 2004), presents the composed screen through the screen
// diff, and decodes input. Everything here runs on the display thread, except Wake(), which
// only writes one byte to the notify pipe.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

// <sys/ioctl.h> brings the terminal's default control characters, one of which is named like
// the API's CTIME structure.
#undef CTIME

#include "display/terminal/caps.h"
#include "display/terminal/key_decoder.h"
#include "display/terminal/palette.h"
#include "display/terminal/restore.h"
#include "display/terminal/screen_writer.h"
#include "display/terminal/stderr_line.h"
#include "display/terminal/terminal.h"

namespace plat {

namespace {

using namespace plat::term;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Writes to the terminal in a turn of the output gate: nothing once the terminal is given back.
void WriteAll(int fd, std::string_view bytes) {
  const OutputTurn turn;
  if (!turn.allowed()) return;
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd pfd{fd, POLLOUT, 0};
      poll(&pfd, 1, 100);
      continue;
    }
    if (w <= 0) return;  // the terminal is gone
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Standard error is held when it is this very terminal.
bool StderrIsTerminal(int ttyFd, bool controlling) {
  if (!isatty(STDERR_FILENO)) return false;
  if (controlling) return true;  // /dev/tty does not tell which device it is
  struct stat a {
  }, b{};
  return fstat(STDERR_FILENO, &a) == 0 && fstat(ttyFd, &b) == 0 && a.st_rdev == b.st_rdev;
}

termios RawFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

class TerminalDriver : public DisplayDriver {
 public:
  TerminalDriver(std::string path, bool controlling)
      : path_(std::move(path)), controlling_(controlling) {}
  ~TerminalDriver() override { Close(); }

  bool Open(std::string& why) override;
  void Close() override;
  int Cols() const override { return cols_; }
  int Rows() const override { return rows_; }
  void Present(const Surface& screen) override;
  void WaitInput(int timeoutMs, std::vector<InputEvent>& out) override;
  void Wake() override;
  void Beep(ULONG, ULONG) override { Bell(); }
  void Alarm(ULONG) override { Bell(); }

 private:
  bool OpenDevice(std::string& why);
  void Abandon();
  void TakeTerminal();
  void Bell();
  void ReadTerminal(int64_t now, std::vector<InputEvent>& out);
  void ReadNotifications(std::vector<InputEvent>& out);
  bool QuerySize(int& cols, int& rows) const;
  void Suspend(std::vector<InputEvent>& out);
  void CheckSize(std::vector<InputEvent>& out);

  const std::string path_;
  const bool controlling_;
  bool open_ = false;
  bool ttyGone_ = false;
  int fd_ = -1;
  int notifyRead_ = -1;
  std::atomic<int> notifyWrite_{-1};  // Wake() (any thread) and the signal handlers write here
  termios saved_{};
  TermCaps caps_;
  std::optional<ScreenWriter> writer_;
  InputDecoder decoder_;
  int cols_ = 80;
  int rows_ = 24;
  std::string out_;
};

bool TerminalDriver::OpenDevice(std::string& why) {
  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    why = controlling_
              ? "there is no controlling terminal (" + path_ + ": " + std::strerror(errno) + ")"
              : "cannot open the terminal " + path_ + ": " + std::strerror(errno);
    return false;
  }
  if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) {
    why = path_ + " is not a terminal";
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool TerminalDriver::Open(std::string& why) {
  if (open_) return true;
  // From here on the last report ends its line when the program exits, also when the desktop
  // cannot open and the program reports its failed start.
  FollowStderrLine();
  const char* term = std::getenv("TERM");
  if (!OpenDevice(why)) return false;
  if (!LoadTermCaps(term ? term : "", fd_, caps_, why)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  notifyRead_ = fds[0];
  notifyWrite_.store(fds[1]);
  const char* noColor = std::getenv("NO_COLOR");
  const ColourMode mode = ChooseColourMode(caps_.colours, noColor && *noColor);
  writer_.emplace(caps_, mode, LocaleIsUtf8());
  decoder_ = InputDecoder(BuildKeyTable(caps_.keys, caps_.name));
  if (!QuerySize(cols_, rows_)) {
    cols_ = 80;
    rows_ = 24;
  }
  decoder_.SetScreen(cols_, rows_);
  std::string reset = caps_.reportsOff;
  reset += caps_.reset;
  reset += caps_.showCursor;
  reset += caps_.keypadOff;
  reset += caps_.exitAltScreen;
  if (reset.size() > kResetMax) {
    // Nothing written yet: the terminal is as it was found.
    why = "the terminal's reset sequence is too long (" + std::to_string(reset.size()) +
          " bytes with its padding, at most " + std::to_string(kResetMax) + ")";
    Abandon();
    ReleaseTermCaps();  // a later Open loads them again
    return false;
  }
  RestoreSetup setup;
  setup.ttyFd = fd_;
  setup.saved = saved_;
  setup.resetBytes = reset;
  setup.holdStderr = StderrIsTerminal(fd_, controlling_);
  setup.notifyFd = notifyWrite_.load();
  if (!ArmRestore(setup)) {
    why = "the terminal is already in use by this program";
    Abandon();
    return false;
  }
  open_ = true;
  TakeTerminal();
  return true;
}

// Raw mode, the alternate screen, keypad transmit, mouse and paste reporting; the screen is
// written whole at the next Present.
void TerminalDriver::TakeTerminal() {
  const termios raw = RawFrom(saved_);
  while (tcsetattr(fd_, TCSADRAIN, &raw) < 0 && errno == EINTR) {
  }
  std::string init = caps_.enterAltScreen;
  init += caps_.keypadOn;
  init += caps_.hideCursor;
  init += caps_.reset;
  init += caps_.clearScreen;
  init += caps_.reportsOn;
  WriteAll(fd_, init);
  writer_->Invalidate();
}

// A failed Open: closes the descriptors it had opened.
void TerminalDriver::Abandon() {
  close(notifyRead_);
  close(notifyWrite_.exchange(-1));
  close(fd_);
  fd_ = notifyRead_ = -1;
}

void TerminalDriver::Close() {
  if (!open_) return;
  open_ = false;
  RestoreAndDisarm();
  close(notifyRead_);
  close(notifyWrite_.exchange(-1));
  close(fd_);
  fd_ = notifyRead_ = -1;
  ReleaseTermCaps();
}

void TerminalDriver::Present(const Surface& screen) {
  if (!open_) return;
  out_.clear();
  writer_->Render(screen, out_);
  WriteAll(fd_, out_);
}

void TerminalDriver::Bell() {
  if (open_ && !caps_.bell.empty()) WriteAll(fd_, caps_.bell);
}

void TerminalDriver::Wake() {
  const int fd = notifyWrite_.load();
  if (fd >= 0) {
    const char k = 'k';
    const ssize_t ignored = write(fd, &k, 1);
    (void)ignored;
  }
}

bool TerminalDriver::QuerySize(int& cols, int& rows) const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

void TerminalDriver::CheckSize(std::vector<InputEvent>& out) {
  int cols = 0, rows = 0;
  if (!QuerySize(cols, rows) || (cols == cols_ && rows == rows_)) return;
  cols_ = cols;
  rows_ = rows;
  decoder_.SetScreen(cols, rows);
  writer_->Invalidate();
  InputEvent ev;
  ev.kind = InputEvent::Kind::Resize;
  ev.cols = cols;
  ev.rows = rows;
  out.push_back(ev);
}

void TerminalDriver::ReadNotifications(std::vector<InputEvent>& out) {
  char buf[64];
  bool resized = false, resumed = false;
  for (;;) {
    const ssize_t n = read(notifyRead_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      resized |= buf[i] == 'w';
      resumed |= buf[i] == 'c';
    }
  }
  if (resumed) {
    // Back from a stop: take the terminal again and show the last screen whole.
    ResumeOutput();
    TakeTerminal();
    out_.clear();
    writer_->Redraw(out_);
    WriteAll(fd_, out_);
  }
  if (resized || resumed) CheckSize(out);
}

void TerminalDriver::Suspend(std::vector<InputEvent>& out) {
  SuspendSelf();
  ReadNotifications(out);
}

void TerminalDriver::ReadTerminal(int64_t now, std::vector<InputEvent>& out) {
  char buf[4096];
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    // Hung up: nothing more will come, and polling it would spin. Told once, so that the
    // windows close (also when SIGHUP is ignored and nothing else would end the program).
    ttyGone_ = true;
    InputEvent gone;
    gone.kind = InputEvent::Kind::Gone;
    out.push_back(gone);
    return;
  }
  if (n < 0) return;
  const size_t first = out.size();
  decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), now, out);
  // Ctrl+Z is the suspend key, never a keystroke.
  for (size_t i = first; i < out.size();) {
    const InputEvent& ev = out[i];
    if (ev.kind == InputEvent::Kind::Key && ev.kc == KC_CTRL && ev.vk == 0 && ev.ch == U'z') {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
      Suspend(out);
    } else {
      ++i;
    }
  }
}

void TerminalDriver::WaitInput(int timeoutMs, std::vector<InputEvent>& out) {
  if (!open_) return;
  int64_t now = NowMs();
  int wait = timeoutMs;  // negative: until something comes
  const int64_t deadline = decoder_.Deadline();
  if (deadline >= 0) {
    const int64_t untilDue = std::max<int64_t>(0, deadline - now);
    wait = static_cast<int>(wait < 0 ? untilDue : std::min<int64_t>(wait, untilDue));
  }
  pollfd pfd[2] = {{notifyRead_, POLLIN, 0}, {ttyGone_ ? -1 : fd_, POLLIN, 0}};
  const int r = poll(pfd, 2, wait);
  now = NowMs();
  if (r > 0 && (pfd[0].revents & POLLIN)) ReadNotifications(out);
  if (r > 0 && (pfd[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadTerminal(now, out);
  const int64_t due = decoder_.Deadline();
  if (due >= 0 && now >= due) decoder_.Expire(now, out);
}

}  // namespace

bool LocaleIsUtf8() {
  // The user's locale as setlocale(LC_CTYPE, "") would make it (so the screen agrees with the
  // container's choice of glyphs), without changing the process's locale. A locale that is not
  // installed falls back to "C", as setlocale would.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  const char* cs = nl_langinfo_l(CODESET, loc);
  const bool utf8 = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  freelocale(loc);
  return utf8;
}

std::unique_ptr<DisplayDriver> MakeTerminalDriver() {
  return std::make_unique<TerminalDriver>("/dev/tty", true);
}

std::unique_ptr<DisplayDriver> MakeTerminalDriverOn(const std::string& ttyPath) {
  return std::make_unique<TerminalDriver>(ttyPath, false);
}

}  // namespace plat
