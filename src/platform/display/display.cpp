// The display service.
//
// Who owns what:
// - The display thread owns the driver: it is the only thread that calls the driver, with one
//   exception that the driver interface allows, Wake(), which any thread may call while holding
//   Service::mutex (so that Stop cannot destroy the driver under it).
// - Service::mutex guards every field of the service. It is never held while the driver waits
//   for input, presents or sounds, nor while the window core is called.
// - Beep and Alarm from other threads are queued to the display thread, which plays them in
//   order; the caller waits (with a hang guard) until its request has been played.
// - Start and Stop are serialised by Service::lifecycle.
#include "display/display.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "display/compositor.h"
#include "display/terminal/terminal.h"
#include "internal/guarded.h"
#include "internal/platform.h"

namespace plat::display {

namespace {

using Clock = std::chrono::steady_clock;

// While changes keep coming the screen follows at this pace (50 frames per second); the first
// change after a quiet spell is shown at once.
constexpr auto kFrameInterval = std::chrono::milliseconds(20);
// How long the display thread sleeps when nothing happens.
constexpr int kIdleWaitMs = 250;
// Hang guard for a caller waiting for its sound to be played.
constexpr auto kSoundWait = std::chrono::seconds(2);

struct Sound {
  bool alarm = false;
  ULONG a = 0;
  ULONG b = 0;
  uint64_t seq = 0;
};

struct Service {
  std::mutex lifecycle;  // serialises Start and Stop

  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  DriverFactory factory;
  std::unique_ptr<DisplayDriver> driver;
  std::thread thread;
  std::thread::id threadId;
  bool running = false;
  bool stopping = false;
  int cols = 80;
  int rows = 25;
  uint64_t dirtyGen = 1;  // bumped by every MarkDirty
  uint64_t presentedGen = 0;
  std::deque<Sound> sounds;
  uint64_t soundSeq = 0;
  uint64_t playedSeq = 0;
};

Service& DisplayState() { return NeverDestroyed<Service>(); }

// Plays the queued sounds, in order, on the display thread.
void PlaySounds(DisplayDriver& driver) {
  Service& s = DisplayState();
  std::deque<Sound> batch;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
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
  std::lock_guard<std::mutex> lock(s.mutex);
  s.playedSeq = std::max(s.playedSeq, batch.back().seq);
  s.changed.notify_all();
}

// How long the next wait for input may last: not past the next frame while changes wait.
int NextTimeout(Clock::time_point lastPresent) {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.sounds.empty()) return 0;
  if (s.dirtyGen == s.presentedGen) return kIdleWaitMs;
  const auto due = lastPresent + kFrameInterval - Clock::now();
  return static_cast<int>(
      std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(due).count()));
}

void PresentIfDue(DisplayDriver& driver, Clock::time_point& lastPresent) {
  Service& s = DisplayState();
  uint64_t gen = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.dirtyGen == s.presentedGen) return;
    gen = s.dirtyGen;
  }
  const auto now = Clock::now();
  if (now - lastPresent < kFrameInterval) return;
  driver.Present(Compose());
  lastPresent = now;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.presentedGen = std::max(s.presentedGen, gen);
  s.changed.notify_all();
}

void DisplayLoop(DisplayDriver* driver) {
  Service& s = DisplayState();
  Clock::time_point lastPresent = Clock::now() - kFrameInterval;
  std::vector<InputEvent> events;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.stopping) break;
    }
    events.clear();
    driver->WaitInput(NextTimeout(lastPresent), events);
    for (const InputEvent& ev : events) {
      if (ev.kind == InputEvent::Kind::Resize) SetSize(ev.cols, ev.rows);
      DeliverInput(ev);
    }
    PlaySounds(*driver);
    PresentIfDue(*driver, lastPresent);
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
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.running || s.stopping || !s.driver) return;
  if (std::this_thread::get_id() == s.threadId) {
    // Never wait for ourselves: the display thread plays its own requests at once.
    DisplayDriver* driver = s.driver.get();
    lock.unlock();
    snd.alarm ? driver->Alarm(snd.a) : driver->Beep(snd.a, snd.b);
    return;
  }
  snd.seq = ++s.soundSeq;
  s.sounds.push_back(snd);
  s.driver->Wake();
  s.changed.wait_for(lock, kSoundWait, [&] { return s.playedSeq >= snd.seq || !s.running; });
}

}  // namespace

void SetDriverFactory(DriverFactory factory) {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.factory = std::move(factory);
}

bool Start() {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> life(s.lifecycle);
  DriverFactory factory;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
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
  std::lock_guard<std::mutex> lock(s.mutex);
  s.cols = std::max(driver->Cols(), 1);
  s.rows = std::max(driver->Rows(), 1);
  s.driver = std::move(driver);
  s.running = true;
  s.stopping = false;
  ++s.dirtyGen;  // the first frame is shown at once
  s.thread = std::thread(DisplayLoop, s.driver.get());
  s.threadId = s.thread.get_id();
  return true;
}

void Stop() {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> life(s.lifecycle);
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return;
    s.stopping = true;
    s.driver->Wake();
    thread = std::move(s.thread);
  }
  if (thread.joinable()) thread.join();
  std::unique_ptr<DisplayDriver> driver;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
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
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running;
}

int Cols() {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.cols;
}

int Rows() {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.rows;
}

void SetSize(int cols, int rows) {
  Service& s = DisplayState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    const int c = std::max(cols, 1);
    const int r = std::max(rows, 1);
    if (c == s.cols && r == s.rows) return;
    s.cols = c;
    s.rows = r;
  }
  MarkDirty();
}

void MarkDirty() {
  Service& s = DisplayState();
  std::lock_guard<std::mutex> lock(s.mutex);
  const bool wasClean = s.dirtyGen == s.presentedGen;
  ++s.dirtyGen;
  // Only the first change after a frame needs to wake the thread; it paces the rest itself.
  if (wasClean && s.running && s.driver) s.driver->Wake();
}

Surface Compose() {
  Surface screen = ComposeLayers(VisibleLayers(), Cols(), Rows());
  int col = -1;
  int row = -1;
  FocusCursor(&col, &row);
  if (screen.Contains(col, row)) {
    screen.cursorCol = col;
    screen.cursorRow = row;
  }
  return screen;
}

bool WaitPresented(int timeoutMs) {
  Service& s = DisplayState();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.running || std::this_thread::get_id() == s.threadId) return true;
  const uint64_t target = s.dirtyGen;
  return s.changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                            [&] { return !s.running || s.presentedGen >= target; });
}

void Beep(ULONG freq, ULONG ms) { QueueSound(Sound{false, freq, ms, 0}); }

void Alarm(ULONG type) { QueueSound(Sound{true, type, 0, 0}); }

}  // namespace plat::display
