// The display service.
//
// Who owns what:
// - The display thread owns the driver: it is the only thread that calls the driver, with one
//   exception that the driver interface allows, Wake(), which any thread may call while holding
//   the service lock (so that Stop cannot destroy the driver under it).
// - The service lock, DisplayMutex(), guards every field of the service (PLAT_GUARDED_BY, checked
//   by clang). It is never held while the driver waits for input, presents or sounds, nor while
//   the window core is called.
// - Beep and Alarm from other threads are queued to the display thread, which plays them in
//   order; the caller waits (with a hang guard) until its request has been played.
// - Start and Stop are serialised by Service::lifecycle.
#include "display/display.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <thread>

#include "display/compositor.h"
#include "display/feed.h"
#include "display/terminal/signal_stack.h"
#include "display/terminal/terminal.h"
#include "internal/cells.h"
#include "internal/guarded.h"
#include "internal/thread_safety.h"
#include "kernel/beep.h"
#include "kernel/thread_hooks.h"

namespace plat::display {

namespace {

using Clock = std::chrono::steady_clock;

// While changes keep coming the screen follows at this pace (50 frames per second); the first
// change after a quiet spell is shown at once.
constexpr auto kFrameInterval = std::chrono::milliseconds(20);
// For a short while after a key or a mouse event, frames follow changes at a quicker pace, so
// that the answer to the input is shown as soon as it is painted, not at the next steady frame,
// also while something else (a fill) keeps the screen changing. Still coalesced: at most one
// frame per interval.
constexpr auto kInputFrameInterval = std::chrono::milliseconds(2);
constexpr auto kInputAnswerTime = std::chrono::milliseconds(50);
// The first frame after Start waits, at most this long (SetFirstFrameWait), until the windows on
// the screen have all painted: the first thing the user sees is the first window, not an empty
// desktop that the window replaces a frame later. A window that never paints holds it no longer
// than this.
constexpr auto kFirstFrameWait = kFrameInterval;
// When nothing happens the display thread sleeps until it is woken (a change, a sound, a key,
// a signal): no periodic wake-up.
constexpr int kWaitForever = -1;
// Hang guard for a caller waiting for its sound to be played.
constexpr auto kSoundWait = std::chrono::seconds(2);

struct Sound {
  bool alarm = false;
  ULONG a = 0;
  ULONG b = 0;
  uint64_t seq = 0;
};

// The service lock: the mutex of DisplayState(), named by one expression wherever the analysis
// asks for it.
Mutex& DisplayMutex();

struct Service {
  Mutex lifecycle;  // serialises Start and Stop

  Mutex mutex;                      // the service lock
  std::condition_variable changed;  // a frame was presented, a sound played, or the display stopped
  DriverFactory factory PLAT_GUARDED_BY(DisplayMutex());
  std::unique_ptr<DisplayDriver> driver PLAT_GUARDED_BY(DisplayMutex());
  std::thread thread PLAT_GUARDED_BY(DisplayMutex());
  std::thread::id threadId PLAT_GUARDED_BY(DisplayMutex());
  bool running PLAT_GUARDED_BY(DisplayMutex()) = false;
  bool stopping PLAT_GUARDED_BY(DisplayMutex()) = false;
  int cols PLAT_GUARDED_BY(DisplayMutex()) = 80;
  int rows PLAT_GUARDED_BY(DisplayMutex()) = 25;
  uint64_t dirtyGen PLAT_GUARDED_BY(DisplayMutex()) = 1;  // bumped by every MarkDirty
  uint64_t presentedGen PLAT_GUARDED_BY(DisplayMutex()) = 0;
  // The last key or mouse event, or the start: the command that started the program is answered
  // as a key is.
  Clock::time_point inputAt PLAT_GUARDED_BY(DisplayMutex());
  // From Start until the first frame is presented: that frame waits for the windows' first paint
  // until firstFrameBy, and every change until then wakes the display thread to look.
  bool awaitingFirstFrame PLAT_GUARDED_BY(DisplayMutex()) = false;
  Clock::time_point firstFrameBy PLAT_GUARDED_BY(DisplayMutex());
  Clock::duration firstFrameWait PLAT_GUARDED_BY(DisplayMutex()) = kFirstFrameWait;
  // The frame cadence's last time (the display thread's lastPresent), for NextFrameTime.
  Clock::time_point lastPresent PLAT_GUARDED_BY(DisplayMutex());
  bool woken PLAT_GUARDED_BY(DisplayMutex()) = false;  // Wake() called since the thread last woke
  // When the display thread's wait ends by itself; max while it waits without a limit, and then
  // only a Wake() brings it back.
  Clock::time_point selfWake PLAT_GUARDED_BY(DisplayMutex()) = Clock::time_point::max();
  std::deque<Sound> sounds PLAT_GUARDED_BY(DisplayMutex());
  uint64_t soundSeq PLAT_GUARDED_BY(DisplayMutex()) = 0;
  uint64_t playedSeq PLAT_GUARDED_BY(DisplayMutex()) = 0;
};

Service& DisplayState() { return NeverDestroyed<Service>(); }
Mutex& DisplayMutex() { return DisplayState().mutex; }

// Plays the queued sounds, in order, on the display thread.
void PlaySounds(DisplayDriver& driver) {
  Service& s = DisplayState();
  std::deque<Sound> batch;
  {
    const MutexLock lock(DisplayMutex());
    batch.swap(s.sounds);
  }
  if (batch.empty()) return;
  for (const Sound& snd : batch) {
    if (snd.alarm) {
      driver.Alarm(snd.a);
    } else {
      driver.Beep(snd.a, snd.b);
    }
  }
  const MutexLock lock(DisplayMutex());
  s.playedSeq = std::max(s.playedSeq, batch.back().seq);
  s.changed.notify_all();
}

// Under the service lock: whether the screen is answering input (see kInputAnswerTime).
bool AnsweringInput(const Service& s, Clock::time_point now) PLAT_REQUIRES(DisplayMutex()) {
  return now - s.inputAt < kInputAnswerTime;
}

// Under the service lock: the least time between two frames now.
Clock::duration FrameInterval(const Service& s, Clock::time_point now)
    PLAT_REQUIRES(DisplayMutex()) {
  return AnsweringInput(s, now) ? Clock::duration(kInputFrameInterval)
                                : Clock::duration(kFrameInterval);
}

// Under the service lock: wakes the display thread once (until it has woken).
void WakeOnce(Service& s) PLAT_REQUIRES(DisplayMutex()) {
  if (s.woken || !s.running || !s.driver) return;
  s.woken = true;
  s.driver->Wake();
}

// How long the next wait for input may last: not past the next frame while changes wait. Right
// after a frame (`afterFrame`, when FramePace chooses it) the thread also wakes by itself at the
// next frame's time, whether or not a change has come: while the screen keeps changing, the
// change that follows a frame then costs no wake-up of its own. Once a frame's time passes with
// nothing to show, the thread waits without a limit.
int NextTimeout(Clock::time_point lastPresent, bool afterFrame) {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  s.selfWake = Clock::time_point::max();
  if (!s.sounds.empty()) return 0;
  if (s.dirtyGen == s.presentedGen && !afterFrame) return kWaitForever;
  const auto now = Clock::now();
  s.selfWake = s.awaitingFirstFrame ? s.firstFrameBy : lastPresent + FrameInterval(s, now);
  return static_cast<int>(
      std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(s.selfWake - now).count()));
}

// The display thread has woken: a change from now on must wake it again.
void NoteWoken(bool hadInput) {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  s.woken = false;
  if (hadInput) s.inputAt = Clock::now();
}

// What a look at the screen found.
enum class Look {
  Clean,      // nothing changed since the last frame
  Early,      // a change, but the last frame is too recent: it waits for the frame's time
  Held,       // the first frame, waiting for the windows' first paint
  Presented,  // a frame went out
};

// Whether every layer has been painted at its size: a window's surface is empty until its first
// paint. An empty screen has nothing painted yet.
bool AllPainted(const std::vector<Layer>& layers) {
  if (layers.empty()) return false;
  return std::all_of(layers.begin(), layers.end(), [](const Layer& layer) {
    if (!layer.surface) return true;
    const auto surface = layer.surface->Lock();
    return surface->cols() >= layer.rect.cols && surface->rows() >= layer.rect.rows;
  });
}

// The screen of these layers, composed whole: the windows, what the desktop draws over them, the
// text cursor (Compose, for the test desktop).
Surface ComposeScreen(const Feed& feed, const std::vector<Layer>& layers) {
  Surface screen = ComposeLayers(layers, Cols(), Rows());
  if (feed.drawOver) feed.drawOver(screen);  // over everything: windows are placed above it
  int col = -1;
  int row = -1;
  if (feed.focusCursor) feed.focusCursor(&col, &row);
  if (screen.Contains(col, row)) {
    screen.cursorCol = col;
    screen.cursorRow = row;
  }
  return screen;
}

// The frame the display thread presents: its compositor's screen, brought up to date (only the
// rows that changed are composed; the screen's changed rows tell the driver which to diff).
const Surface& ComposeFrame(Compositor& compositor, const Feed& feed,
                            const std::vector<Layer>& layers, int cols, int rows) {
  Surface& screen = compositor.Update(layers, cols, rows, feed.drawOver);
  int col = -1;
  int row = -1;
  if (feed.focusCursor) feed.focusCursor(&col, &row);
  const bool shown = screen.Contains(col, row);
  screen.cursorCol = shown ? col : -1;
  screen.cursorRow = shown ? row : -1;
  return screen;
}

Look PresentIfDue(DisplayDriver& driver, Compositor& compositor, Clock::time_point& lastPresent) {
  Service& s = DisplayState();
  uint64_t gen = 0;
  const auto now = Clock::now();
  Clock::duration interval{};
  bool first = false;
  int cols = 0;
  int rows = 0;
  {
    const MutexLock lock(DisplayMutex());
    if (s.dirtyGen == s.presentedGen) return Look::Clean;
    interval = FrameInterval(s, now);
    if (now - lastPresent < interval) return Look::Early;
    gen = s.dirtyGen;
    cols = s.cols;
    rows = s.rows;
    first = s.awaitingFirstFrame;
    if (first && now >= s.firstFrameBy) first = false;  // the wait is over: show what there is
  }
  const Feed feed = CurrentFeed();
  const std::vector<Layer> layers =
      feed.visibleLayers ? feed.visibleLayers() : std::vector<Layer>{};
  if (first && !AllPainted(layers)) return Look::Held;
  driver.Present(ComposeFrame(compositor, feed, layers, cols, rows));
  // While frames follow one another they keep their cadence (a wake-up that comes a little late
  // does not push every later frame back); after a pause the next one starts it anew.
  lastPresent = now - lastPresent < 2 * interval ? lastPresent + interval : now;
  const MutexLock lock(DisplayMutex());
  s.awaitingFirstFrame = false;
  s.lastPresent = lastPresent;
  s.presentedGen = std::max(s.presentedGen, gen);
  s.changed.notify_all();
  return Look::Presented;
}

// Whether the thread, right after a frame, waits until the next frame's time (changed or not) or
// without a limit. The first saves the wake-up of a change that follows within the frame (a
// screen that changes every few milliseconds); the second the wake-up at a frame's time that
// finds nothing yet (a screen that changes once a frame, a little after the display's own
// time). Each is chosen while it pays: the timed wait until one finds nothing, the unlimited one
// until a change comes within the frame. The display thread's alone.
class FramePace {
 public:
  bool TimedAfterFrame() const { return timed_; }
  void Found(bool waitedTimed, Look look) {
    if (waitedTimed && look == Look::Clean) timed_ = false;
    if (!waitedTimed && look == Look::Early) timed_ = true;
  }

 private:
  bool timed_ = true;
};

void DisplayLoop(DisplayDriver* driver) {
  term::EnsureSignalStack();
  Service& s = DisplayState();
  Clock::time_point lastPresent = Clock::now() - kFrameInterval;
  std::vector<InputEvent> events;
  FramePace pace;
  Compositor compositor;
  bool afterFrame = false;
  for (;;) {
    {
      const MutexLock lock(DisplayMutex());
      if (s.stopping) break;
    }
    events.clear();
    const bool timedAfterFrame = afterFrame && pace.TimedAfterFrame();
    driver->WaitInput(NextTimeout(lastPresent, timedAfterFrame), events);
    NoteWoken(std::any_of(events.begin(), events.end(), [](const InputEvent& ev) {
      return ev.kind == InputEvent::Kind::Key || ev.kind == InputEvent::Kind::Mouse;
    }));
    const Feed feed = events.empty() ? Feed{} : CurrentFeed();
    for (const InputEvent& ev : events) {
      if (ev.kind == InputEvent::Kind::Resize) SetSize(ev.cols, ev.rows);
      if (feed.deliverInput) feed.deliverInput(ev);
    }
    PlaySounds(*driver);
    const Look look = PresentIfDue(*driver, compositor, lastPresent);
    if (afterFrame) pace.Found(timedAfterFrame, look);
    afterFrame = look == Look::Presented;
  }
  PlaySounds(*driver);  // nobody waits for a sound in vain
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  if (text.empty()) text = "unknown reason";
  return text;
}

void QueueSound(Sound snd) {
  Service& s = DisplayState();
  MutexLock lock(DisplayMutex());
  if (!s.running || s.stopping || !s.driver) return;
  if (std::this_thread::get_id() == s.threadId) {
    // Never wait for ourselves: the display thread plays its own requests at once, without the
    // lock (the driver is this thread's, and the lock is never held while it sounds).
    DisplayDriver* driver = s.driver.get();
    lock.Unlock();
    snd.alarm ? driver->Alarm(snd.a) : driver->Beep(snd.a, snd.b);
    return;
  }
  snd.seq = ++s.soundSeq;
  s.sounds.push_back(snd);
  s.driver->Wake();
  lock.WaitFor(s.changed, kSoundWait, [&]() PLAT_REQUIRES(DisplayMutex()) {
    return s.playedSeq >= snd.seq || !s.running;
  });
}

}  // namespace

void SetDriverFactory(DriverFactory factory) {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  s.factory = std::move(factory);
}

void SetFirstFrameWait(std::chrono::milliseconds wait) {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  s.firstFrameWait = wait;
}

bool Start() {
  Service& s = DisplayState();
  const MutexLock life(s.lifecycle);
  DriverFactory factory;
  {
    const MutexLock lock(DisplayMutex());
    if (s.running) return true;
    factory = s.factory;
  }
  std::unique_ptr<DisplayDriver> driver = factory ? factory() : MakeTerminalDriver();
  std::string why;
  if (!driver || !driver->Open(why)) {
    if (!driver) why = "no display driver";
    std::fprintf(stderr, "cannot start the display: %s\n", OneLine(why).c_str());
    std::fflush(stderr);
    return false;
  }
  const MutexLock lock(DisplayMutex());
  s.cols = std::clamp(driver->Cols(), 1, kMaxScreenCols);
  s.rows = std::clamp(driver->Rows(), 1, kMaxScreenRows);
  s.driver = std::move(driver);
  s.running = true;
  s.stopping = false;
  s.woken = false;  // a wake-up the last display thread did not live to see
  s.selfWake = Clock::time_point::max();
  const auto now = Clock::now();
  s.lastPresent = now - kFrameInterval;
  s.inputAt = now;
  s.awaitingFirstFrame = true;
  s.firstFrameBy = now + s.firstFrameWait;
  ++s.dirtyGen;  // the first frame is shown as soon as the windows have painted
  s.thread = std::thread(DisplayLoop, s.driver.get());
  s.threadId = s.thread.get_id();
  return true;
}

void Stop() {
  Service& s = DisplayState();
  const MutexLock life(s.lifecycle);
  std::thread thread;
  {
    const MutexLock lock(DisplayMutex());
    if (!s.running) return;
    s.stopping = true;
    s.driver->Wake();
    thread = std::move(s.thread);
  }
  if (thread.joinable()) thread.join();
  std::unique_ptr<DisplayDriver> driver;
  {
    const MutexLock lock(DisplayMutex());
    driver = std::move(s.driver);
    s.running = false;
    s.stopping = false;
    s.threadId = {};
    s.presentedGen = s.dirtyGen;
    s.changed.notify_all();
  }
  driver->Close();
}

bool Running() {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  return s.running;
}

int Cols() {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  return s.cols;
}

int Rows() {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  return s.rows;
}

void SetSize(int cols, int rows) {
  Service& s = DisplayState();
  {
    const MutexLock lock(DisplayMutex());
    const int c = std::clamp(cols, 1, kMaxScreenCols);
    const int r = std::clamp(rows, 1, kMaxScreenRows);
    if (c == s.cols && r == s.rows) return;
    s.cols = c;
    s.rows = r;
  }
  MarkDirty();
}

void MarkDirty() {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  const bool wasClean = s.dirtyGen == s.presentedGen;
  ++s.dirtyGen;
  // Only the first change after a frame needs to wake the thread, which paces the rest itself,
  // and only when the thread waits without a limit: one that wakes by itself at the next frame's
  // time takes the change then. While input is answered, a change may be that answer, which goes
  // out at once.
  // Until the first frame, each change may be the paint it waits for.
  const bool waitsUnlimited = s.selfWake == Clock::time_point::max();
  if ((wasClean && waitsUnlimited) || AnsweringInput(s, Clock::now()) || s.awaitingFirstFrame) {
    WakeOnce(s);
  }
}

std::optional<Clock::time_point> NextFrameTime() {
  Service& s = DisplayState();
  const MutexLock lock(DisplayMutex());
  if (!s.running) return std::nullopt;
  return s.lastPresent + kFrameInterval;
}

Surface Compose() {
  const Feed feed = CurrentFeed();
  return ComposeScreen(feed, feed.visibleLayers ? feed.visibleLayers() : std::vector<Layer>{});
}

bool WaitPresented(int timeoutMs) {
  Service& s = DisplayState();
  MutexLock lock(DisplayMutex());
  if (!s.running || std::this_thread::get_id() == s.threadId) return true;
  const uint64_t target = s.dirtyGen;
  return lock.WaitFor(
      s.changed, std::chrono::milliseconds(std::max(timeoutMs, 0)),
      [&]() PLAT_REQUIRES(DisplayMutex()) { return !s.running || s.presentedGen >= target; });
}

void Beep(ULONG freq, ULONG ms) { QueueSound(Sound{false, freq, ms, 0}); }

void Alarm(ULONG type) { QueueSound(Sound{true, type, 0, 0}); }

namespace {

// What the kernel asks of the display, registered while the process starts so that every beep
// and every thread DosCreateThread makes (before the desktop opens too) finds it: DosBeep sounds
// through the driver, and a new thread takes the alternate signal stack on which the
// fatal-signal handler gives the terminal back.
[[maybe_unused]] const bool g_kernelHooks = [] {
  kernel::SetBeepSink(Beep);
  kernel::OnEveryThread(term::EnsureSignalStack, nullptr);
  return true;
}();

}  // namespace

}  // namespace plat::display
