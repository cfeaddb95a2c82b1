// The test desktop: a headless screen, a user-interface thread, and the user's hands and eyes.
//
// Who owns what: Impl belongs to the TestDesktop and to the test's thread, except `mutex`, which
// guards the UI thread's outcome (`finished`, `status`) shared with the UI thread.
#include "test_desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "controls/frame/frame.h"
#include "controls/msgbox/open_boxes.h"
#include "core/control_class.h"
#include "core/desktop_clock.h"
#include "core/geometry.h"
#include "core/idle.h"
#include "core/input.h"
#include "desk_values.h"
#include "display/display.h"
#include "display/headless/headless.h"
#include "display/surface.h"
#include "display/utf8.h"
#include "internal/input_event.h"
#include "kernel/failpoint.h"
#include "kernel/fsattach.h"

namespace plat::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How long the destructor waits for a UI thread that is still running before it gives up on
// the whole test run (a hung UI thread cannot be joined nor abandoned safely).
constexpr auto kJoinGuard = std::chrono::seconds(60);
// Polling step of the waits, and how long idleness must hold to count.
constexpr auto kPoll = std::chrono::milliseconds(2);
// WaitIdle needs idleness seen twice, this far apart.
constexpr auto kSettle = std::chrono::milliseconds(10);

// The key a typed or pasted character makes, as the terminal reports it.
InputEvent CharEvent(char32_t cp, USHORT kc) {
  // Newline, tab and space become virtual keys, anything else a plain character with key 0.
  // Newline and tab carry their character only with KC_PASTED: a typed "\n" gives VK_NEWLINE with
  // character 0, a pasted one the same key with its code point.
  switch (cp) {
    case U'\n':
    case U'\r':
      return KeyEvent(VK_NEWLINE, (kc & KC_PASTED) ? cp : 0, kc);
    case U'\t':
      return KeyEvent(VK_TAB, (kc & KC_PASTED) ? cp : 0, kc);
    case U' ':
      return KeyEvent(VK_SPACE, U' ', kc);
    default:
      return KeyEvent(0, cp, kc);
  }
}

constexpr auto kQuitInterval = std::chrono::milliseconds(100);

// Posts WM_QUIT to the queue of every top-level and object window.
void PostQuitEverywhere() {
  // A queue with several windows gets one WM_QUIT for each of them in every round.
  for (HWND root : {HWND_DESKTOP, HWND_OBJECT}) {
    const HENUM henum = WinBeginEnumWindows(root);
    for (HWND h = WinGetNextWindow(henum); h != NULLHANDLE; h = WinGetNextWindow(henum)) {
      WinPostMsg(h, WM_QUIT, MPVOID, MPVOID);
    }
    WinEndEnumWindows(henum);
  }
}

std::string ClassOf(HWND hwnd) {
  // Zeroed, so a query that writes nothing yields an empty name.
  char buf[256] = {};
  WinQueryClassName(hwnd, sizeof buf, buf);
  return buf;
}

}  // namespace

struct TestDesktop::Impl {
  int cols = 120;
  int rows = 40;
  std::thread ui;
  std::vector<std::string> args;  // StartMain's arguments, alive while the program runs
  // Points into the strings of args and ends with a null pointer, so args must not change while
  // the program uses it.
  std::vector<char*> argv;

  std::mutex mutex;  // guards finished and status
  std::condition_variable cv;
  bool finished = false;
  int status = 0;

  // Standard error capture.
  int savedStderr = -1;
  // Both descriptors are -1 while nothing is captured; the capture methods test this before they
  // act.
  int captureFd = -1;
  off_t captureRead = 0;
  std::string capturePath;

  void StopCapture() {
    if (savedStderr < 0) return;
    // Flushed before the descriptor is switched back, so that buffered text still lands in the
    // capture file.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(captureFd);
    unlink(capturePath.c_str());
    savedStderr = captureFd = -1;
  }
};

TestDesktop::TestDesktop(int cols, int rows) : impl_(new Impl) {
  impl_->cols = cols;
  impl_->rows = rows;
  HeadlessLog::Get().Clear();
  // The size is captured by value because the factory can run after this constructor has returned.
  display::SetDriverFactory([cols, rows] { return MakeHeadlessDriver(cols, rows); });
}

TestDesktop::~TestDesktop() {
  if (impl_->ui.joinable()) {
    // A test that failed early leaves the program running: ask every loop to end, again and
    // again (a modal loop hands WM_QUIT on to the loop around it), until the thread is done.
    const auto deadline = Clock::now() + kJoinGuard;
    std::unique_lock lock(impl_->mutex);
    while (!impl_->finished) {
      if (Clock::now() >= deadline) {
        std::fprintf(stderr, "test desktop: the user-interface thread did not end; aborting\n");
        std::abort();
      }
      // Released while posting, because the UI thread needs this mutex to record that it has
      // finished.
      lock.unlock();
      PostQuitEverywhere();
      lock.lock();
      impl_->cv.wait_for(lock, kQuitInterval, [&] { return impl_->finished; });
    }
    lock.unlock();
    impl_->ui.join();
  }
  // From here on the UI thread is joined or was never started, so nothing of it still uses impl_,
  // which its closure and argv point into.
  impl_->StopCapture();
  failpoint::DisarmAll();
  frame::SetEndOffer(frame::kEndOfferAfter, nullptr);
  ResetDesktopClock();
  delete impl_;
}

void TestDesktop::Start(std::function<int()> fn) {
  Impl* impl = impl_;
  // The handshake lives on this stack frame and the thread refers to it, so Start may not return
  // before the thread has set counted.
  std::mutex started;
  std::condition_variable startedCv;
  bool counted = false;
  // An earlier UI thread must have been joined: assigning over a joinable std::thread terminates
  // the process.
  impl->ui = std::thread([impl, fn = std::move(fn), &started, &startedCv, &counted] {
    // Busy for the idle wait from the start: the thread has no queue yet.
    ThreadBegin();
    {
      std::lock_guard lock(started);
      counted = true;
      // Notified under the lock, so that Start cannot wake, return and destroy the condition
      // variable during the call.
      startedCv.notify_all();
    }
    const int status = fn();
    // Runs before finished is published, so whoever sees the outcome finds the thread already
    // signed off.
    ThreadEnd();
    std::lock_guard lock(impl->mutex);
    impl->status = status;
    impl->finished = true;
    impl->cv.notify_all();
  });
  std::unique_lock lock(started);
  startedCv.wait(lock, [&] { return counted; });
}

void TestDesktop::StartMain(int (*mainFn)(int, char**), std::vector<std::string> args) {
  impl_->args = std::move(args);
  // The strings must be complete before argv takes their addresses, since a later push_back could
  // move them. An empty list gives argc 1 and argv {"talvero", nullptr}.
  if (impl_->args.empty()) impl_->args.push_back("talvero");
  impl_->argv.clear();
  for (std::string& a : impl_->args) impl_->argv.push_back(a.data());
  impl_->argv.push_back(nullptr);
  Impl* impl = impl_;
  // argc comes from args, not argv, so the closing null pointer is not counted.
  Start([impl, mainFn] { return mainFn(static_cast<int>(impl->args.size()), impl->argv.data()); });
}

bool TestDesktop::Join(int* status, int timeoutMs) {
  // Never started or already joined: the answer is the recorded outcome, and *status is left
  // untouched.
  if (!impl_->ui.joinable()) return Finished();
  {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return impl_->finished; })) {
      // The thread stays joinable after a time-out, so Join can be called again, or the destructor
      // ends it.
      return false;
    }
    if (status) *status = impl_->status;
  }
  impl_->ui.join();
  return true;
}

bool TestDesktop::Finished() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->finished;
}

bool TestDesktop::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tested before the deadline, so a time-out of 0 still gives pred one try. It runs on the
    // calling thread with no lock held.
    if (pred()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool TestDesktop::WaitIdle(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Whole milliseconds to the deadline, negative once it has passed, which is why WaitPresented
  // gets at least 0.
  auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };
  for (;;) {
    // Idle, the screen shown, and still idle a moment later (a thread just started, or a
    // message just posted, would break it).
    if (plat::AllIdle() && display::WaitPresented(std::max(left(), 0))) {
      std::this_thread::sleep_for(kSettle);
      if (plat::AllIdle()) return true;
    }
    // Checked after the attempt, so even a time-out of 0 makes one, and the settling sleep can
    // carry the wait slightly past its limit.
    if (left() <= 0) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

void TestDesktop::Key(USHORT vk, USHORT kc) { DeliverInput(KeyEvent(vk, 0, kc)); }

void TestDesktop::Char(char32_t ch, USHORT kc) { DeliverInput(CharEvent(ch, kc)); }

void TestDesktop::Type(std::string_view utf8) {
  // Steps by the bytes of each decoded character, so "é" with its two bytes makes one key event.
  for (size_t pos = 0; pos < utf8.size();) {
    const utf8::Unit u = utf8::Decode(utf8, pos);
    DeliverInput(CharEvent(u.cp, 0));
    pos += u.len;
  }
}

void TestDesktop::Paste(std::string_view utf8) {
  // As the terminal's decoder hands a paste on: one piece, kMaxPasteChars characters at most.
  InputEvent ev;
  ev.kind = InputEvent::Kind::Paste;
  // Prefix turns the character limit into a byte length, so the cut falls between characters; the
  // rest is dropped. Line ends stay in the text here instead of becoming keys as in Type.
  ev.text = utf8.substr(0, utf8::Prefix(utf8, kMaxPasteChars));
  DeliverInput(ev);
}

void TestDesktop::Click(int col, int row, int button, USHORT kc) {
  using MK = InputEvent::MouseKind;
  // The pointer arrives with no button before the press, as a real mouse would.
  DeliverInput(MouseEvent(MK::Move, col, row, 0, kc));
  DeliverInput(MouseEvent(MK::Down, col, row, button, kc));
  DeliverInput(MouseEvent(MK::Up, col, row, button, kc));
}

void TestDesktop::DoubleClick(int col, int row, USHORT kc) {
  using MK = InputEvent::MouseKind;
  // A whole single click comes first, then a press and release marked 2, so the program sees five
  // events: move, down, up, down, up.
  Click(col, row, 1, kc);
  DeliverInput(MouseEvent(MK::Down, col, row, 1, kc, 2));
  DeliverInput(MouseEvent(MK::Up, col, row, 1, kc, 2));
}

void TestDesktop::Drag(int col0, int row0, int col1, int row1, int button) {
  using MK = InputEvent::MouseKind;
  DeliverInput(MouseEvent(MK::Move, col0, row0, 0, 0));
  DeliverInput(MouseEvent(MK::Down, col0, row0, button, 0));
  // One jump with the button held; no events come for the cells in between.
  DeliverInput(MouseEvent(MK::Move, col1, row1, button, 0));
  DeliverInput(MouseEvent(MK::Up, col1, row1, button, 0));
}

void TestDesktop::Wheel(int col, int row, int notches, USHORT kc) {
  InputEvent ev = MouseEvent(InputEvent::MouseKind::Wheel, col, row, 0, kc);
  ev.wheel = notches;
  DeliverInput(ev);
}

void TestDesktop::Resize(int cols, int rows) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Resize;
  ev.cols = cols;
  ev.rows = rows;
  DeliverInput(ev);
}

void TestDesktop::Hangup() {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Gone;
  DeliverInput(ev);
}

bool TestDesktop::TypeAhead(const std::function<void()>& user) {
  if (!WaitIdle()) return false;
  // The hold lasts 10 seconds at most. If it fails, user is not called, so no input has been given
  // when false is returned.
  const bool held = HoldMessageLoop(impl_->ui.get_id(), std::chrono::seconds(10));
  if (held) user();
  // Called even when the hold failed, so that no request to hold is left behind.
  ReleaseMessageLoop();
  return held;
}

// Composes afresh at each call, so two reads, through Row or ScreenContains too, can show
// different moments.
Surface TestDesktop::Screen() { return display::Compose(); }

std::string TestDesktop::ScreenText() { return Screen().ToText(); }

std::string TestDesktop::Row(int row) {
  const std::string text = ScreenText();
  size_t start = 0;
  // Skips one line end per row. In "a\nb\nc", row 2 starts at offset 4 and gives "c"; row 3 finds
  // no further line end and gives "".
  for (int r = 0; r < row; ++r) {
    start = text.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool TestDesktop::ScreenContains(std::string_view text) {
  return ScreenText().find(text) != std::string::npos;
}

std::vector<TopWindow> TestDesktop::TopLevelWindows() {
  std::vector<TopWindow> out;
  const HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
  for (HWND hwnd = WinGetNextWindow(henum); hwnd != NULLHANDLE; hwnd = WinGetNextWindow(henum)) {
    TopWindow w;
    w.hwnd = hwnd;
    w.className = ClassOf(hwnd);
    w.title = WindowText(hwnd);
    w.id = WinQueryWindowUShort(hwnd, QWS_ID);
    w.visible = WinIsWindowVisible(hwnd) != FALSE;
    w.rect = WindowScreenCells(hwnd);
    // The UI thread may destroy the window while it is being read, so it is checked last and a
    // half-read entry is dropped.
    if (WinIsWindow(NULLHANDLE, hwnd)) out.push_back(std::move(w));
  }
  WinEndEnumWindows(henum);
  return out;
}

std::vector<std::string> TestDesktop::Titles() {
  std::vector<std::string> titles;
  for (const TopWindow& w : TopLevelWindows()) {
    // "#1" is the class name of a frame.
    if (w.visible && w.className == "#1") titles.push_back(w.title);
  }
  return titles;
}

std::vector<OpenBox> TestDesktop::MessageBoxes() {
  std::vector<OpenBox> boxes;
  for (const MessageBoxInfo& info : OpenMessageBoxes()) {
    boxes.push_back(OpenBox{info.hwnd, info.caption, info.text, info.style});
  }
  return boxes;
}

bool TestDesktop::DismissMessageBox() {
  const std::vector<MessageBoxInfo> boxes = OpenMessageBoxes();
  if (boxes.empty()) return false;
  // Takes the last box listed as the topmost. The key is only posted: true means it was queued,
  // and the box may still be open on return.
  return WinPostMsg(boxes.back().hwnd, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, VK_ENTER), MPVOID) !=
         FALSE;
}

std::vector<SoundRecord> TestDesktop::Sounds() { return HeadlessLog::Get().Sounds(); }

void TestDesktop::CaptureStderr() {
  // A second call keeps the running capture and its unread text.
  if (impl_->savedStderr >= 0) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvero-stderr-XXXXXX";
  // mkstemp writes the final name into path, which StopCapture later needs to remove the file.
  const int fd = mkstemp(path.data());
  if (fd < 0) return;
  // Text buffered before the capture goes to the old destination.
  std::fflush(stderr);
  impl_->savedStderr = dup(STDERR_FILENO);
  // Standard error now shares fd's file position, so reads through captureFd must not move it.
  dup2(fd, STDERR_FILENO);
  impl_->captureFd = fd;
  impl_->capturePath = path;
  impl_->captureRead = 0;
}

std::string TestDesktop::TakeStderr() {
  if (impl_->captureFd < 0) return "";
  std::fflush(stderr);
  std::string out;
  char buf[4096];
  for (;;) {
    // pread uses its own offset and leaves the writing position alone. After a first call has read
    // 10 bytes, the next returns only what follows byte 10.
    const ssize_t n = pread(impl_->captureFd, buf, sizeof buf, impl_->captureRead);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    impl_->captureRead += n;
  }
  return out;
}

// Qualified, since a plain AllIdle here would call itself.
bool AllIdle() { return plat::AllIdle(); }

CellRect WindowCells(HWND hwnd) { return WindowScreenCells(hwnd); }

size_t CharacterCount(std::string_view utf8) { return utf8::Count(utf8); }

void SetFileSystemName(std::string name) { kernel::SetFsAttachNameForTest(std::move(name)); }

void failpoints::Arm(std::string_view name, ULONG error, int count, int skip) {
  failpoint::Arm(name, error, count, skip);
}
void failpoints::Disarm(std::string_view name) { failpoint::Disarm(name); }
void failpoints::DisarmAll() { failpoint::DisarmAll(); }
int failpoints::Reached(std::string_view name) { return failpoint::Reached(name); }
void failpoints::SetHook(std::string_view name, std::function<void(std::string_view detail)> hook) {
  failpoint::SetHook(name, std::move(hook));
}

void SetEndNowOffer(std::chrono::milliseconds after, std::function<void()> endNow) {
  frame::SetEndOffer(after, std::move(endNow));
}

// The waits in this class run on steady_clock, so advancing the desktop's clock shortens none of
// their time-outs.
void AdvanceClock(std::chrono::milliseconds by) { AdvanceDesktopClock(by); }

}  // namespace plat::testing
