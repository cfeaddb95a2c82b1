// The display service with scripted drivers: start-up and its failure, the first frame, frames
// presented, sounds handed to the driver from any thread, and resizing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "display/display.h"
#include "display/feed.h"
#include "display/headless/headless.h"

namespace plat::display {
namespace {

// A driver that refuses the screen.
class RefusingDriver : public DisplayDriver {
 public:
  bool Open(std::string& why) override {
    why = "not a terminal\n(stdin is a pipe)";
    return false;
  }
  void Close() override {}
  int Cols() const override { return 0; }
  int Rows() const override { return 0; }
  void Present(const Surface&) override { ADD_FAILURE() << "presented without a screen"; }
  void WaitInput(int, std::vector<InputEvent>&) override {}
  void Wake() override {}
  void Beep(ULONG, ULONG) override {}
  void Alarm(ULONG) override {}
};

// A driver that counts frames and hands out one Resize event when asked to.
class ScriptedDriver : public DisplayDriver {
 public:
  struct Shared {
    std::mutex mutex;
    int frames = 0;
    int lastCols = 0;
    int lastRows = 0;
    bool resizePending = false;
    int resizeCols = 0;
    int resizeRows = 0;
    bool closed = false;
  };
  explicit ScriptedDriver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  bool Open(std::string&) override { return true; }
  void Close() override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closed = true;
  }
  int Cols() const override { return 40; }
  int Rows() const override { return 12; }
  void Present(const Surface& s) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->frames;
    shared_->lastCols = s.cols();
    shared_->lastRows = s.rows();
  }
  void WaitInput(int timeoutMs, std::vector<InputEvent>& out) override {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      if (shared_->resizePending) {
        shared_->resizePending = false;
        InputEvent ev;
        ev.kind = InputEvent::Kind::Resize;
        ev.cols = shared_->resizeCols;
        ev.rows = shared_->resizeRows;
        out.push_back(ev);
        return;
      }
    }
    // It cannot be woken: it looks again soon, also when told to wait without a limit.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(timeoutMs < 0 ? 5 : std::min(timeoutMs, 5)));
  }
  void Wake() override {}
  void Beep(ULONG, ULONG) override {}
  void Alarm(ULONG) override {}

 private:
  std::shared_ptr<Shared> shared_;
};

// A small silent screen that opens at once: what the waiting drivers below share.
class SmallDriver : public DisplayDriver {
 public:
  bool Open(std::string&) override { return true; }
  void Close() override {}
  int Cols() const override { return 20; }
  int Rows() const override { return 5; }
  void Beep(ULONG, ULONG) override {}
  void Alarm(ULONG) override {}
};

// A driver that waits until it is woken, and notes how long each wait was allowed to last.
class WaitingDriver : public SmallDriver {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> timeouts;
    size_t waitsBeforeLastFrame = 0;
    bool woken = false;
  };
  explicit WaitingDriver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void Present(const Surface&) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->waitsBeforeLastFrame = shared_->timeouts.size();
  }
  void WaitInput(int timeoutMs, std::vector<InputEvent>&) override {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->timeouts.push_back(timeoutMs);
    shared_->changed.notify_all();
    // A hang guard stands in for "without a limit": the test ends long before it.
    const auto limit = std::chrono::milliseconds(timeoutMs < 0 ? 20000 : timeoutMs);
    shared_->changed.wait_for(lock, limit, [&] { return shared_->woken; });
    shared_->woken = false;
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->woken = true;
    shared_->changed.notify_all();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// A driver that counts its wake-ups and, once a frame is presented, holds the next wait that
// has a time limit until the test lets it go (or a wake-up ends it): the test then acts while the
// display thread is known to wait for its own time.
class HoldingDriver : public SmallDriver {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int wakes = 0;
    bool armed = false;    // a frame was presented: hold the next timed wait
    bool holding = false;  // the display thread is in that wait now
    int heldTimeout = 0;   // the time limit of the wait held last
    bool letGo = false;
    bool releaseOne = false;  // ends the wait held now, as its time limit would
    bool woken = false;
  };
  explicit HoldingDriver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void Present(const Surface&) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->armed = true;
  }
  void WaitInput(int timeoutMs, std::vector<InputEvent>&) override {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    Shared& sh = *shared_;
    if (timeoutMs >= 0 && sh.armed) {
      sh.armed = false;
      sh.holding = true;
      sh.heldTimeout = timeoutMs;
      sh.changed.notify_all();
      sh.changed.wait_for(lock, std::chrono::seconds(20),
                          [&] { return sh.letGo || sh.woken || sh.releaseOne; });
      sh.holding = false;
      sh.releaseOne = false;
    } else {
      const auto limit = std::chrono::milliseconds(timeoutMs < 0 ? 20000 : timeoutMs);
      sh.changed.wait_for(lock, limit, [&] { return sh.woken; });
    }
    sh.woken = false;
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->wakes;
    shared_->woken = true;
    shared_->changed.notify_all();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// A driver for the first frame: a wait with a time limit lasts until it is woken (the limit
// itself is left to the display's clock, which the tests make long), a wait of 0 returns at once,
// and every frame is kept.
class FirstFrameDriver : public SmallDriver {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Surface> frames;
    bool waiting = false;  // the display thread is in a wait with a time limit
    bool woken = false;
  };
  explicit FirstFrameDriver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void Present(const Surface& s) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->frames.push_back(s);
    shared_->changed.notify_all();
  }
  void WaitInput(int timeoutMs, std::vector<InputEvent>&) override {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    Shared& sh = *shared_;
    if (timeoutMs != 0) {
      sh.waiting = true;
      sh.changed.notify_all();
      sh.changed.wait_for(lock, std::chrono::seconds(20), [&] { return sh.woken; });
      sh.waiting = false;
    }
    sh.woken = false;
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->woken = true;
    shared_->changed.notify_all();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// The one window of the feed below: its surface is empty until the test paints it. Set before
// Start and cleared after Stop, so the display thread only reads the pointer.
std::shared_ptr<SurfaceBox> g_window;
constexpr CellRect kWindowRect{2, 1, 6, 2};

std::vector<Layer> OneWindow() {
  if (!g_window) return {};
  return {Layer{g_window, kWindowRect, kWindowRect}};
}

// Paints the window whole with 'W', as its own thread would, and tells the display.
void PaintWindow() {
  {
    auto surface = g_window->Lock();
    surface->Resize(kWindowRect.cols, kWindowRect.rows);
    surface->FillRect(0, 0, kWindowRect.cols, kWindowRect.rows, Cell{U'W', Role::Window, 0});
  }
  MarkDirty();
}

bool ShowsWindow(const Surface& screen) {
  return screen.at(kWindowRect.col, kWindowRect.row).ch == U'W';
}

class DisplayService : public ::testing::Test {
 protected:
  void SetUp() override { HeadlessLog::Get().Clear(); }
  void TearDown() override {
    Stop();
    SetDriverFactory(nullptr);
    SetFeed({});
    g_window.reset();
    SetFirstFrameWait(std::chrono::milliseconds(20));
  }
};

TEST_F(DisplayService, HeadlessStartPresentsAScreenOfItsSize) {
  SetDriverFactory([] { return MakeHeadlessDriver(30, 10); });
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Running());
  EXPECT_EQ(Cols(), 30);
  EXPECT_EQ(Rows(), 10);
  MarkDirty();
  ASSERT_TRUE(WaitPresented(5000));
  const Surface screen = HeadlessLog::Get().Screen();
  EXPECT_EQ(screen.cols(), 30);
  EXPECT_EQ(screen.rows(), 10);
  EXPECT_TRUE(Start()) << "a second start is harmless";
  Stop();
  EXPECT_FALSE(Running());
  Stop();  // and so is a second stop
}

TEST_F(DisplayService, RefusedScreenIsOnePlainLineOnStandardError) {
  SetDriverFactory([] { return std::make_unique<RefusingDriver>(); });
  ::testing::internal::CaptureStderr();
  const bool started = Start();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(started);
  EXPECT_FALSE(Running());
  EXPECT_EQ(err, "cannot start the display: not a terminal (stdin is a pipe)\n");
}

TEST_F(DisplayService, SoundsFromAnyThreadAreRecordedInOrder) {
  SetDriverFactory([] { return MakeHeadlessDriver(20, 5); });
  ASSERT_TRUE(Start());
  Beep(1000, 1000);
  std::thread other([] { Alarm(WA_WARNING); });
  other.join();
  Alarm(WA_ERROR);
  const std::vector<SoundRecord> sounds = HeadlessLog::Get().Sounds();
  ASSERT_EQ(sounds.size(), 3u) << "each call returns once its sound is recorded";
  EXPECT_EQ(sounds[0].kind, SoundRecord::Kind::Beep);
  EXPECT_EQ(sounds[0].a, 1000u);
  EXPECT_EQ(sounds[0].b, 1000u);
  EXPECT_EQ(sounds[1].kind, SoundRecord::Kind::Alarm);
  EXPECT_EQ(sounds[1].a, static_cast<ULONG>(WA_WARNING));
  EXPECT_EQ(sounds[2].a, static_cast<ULONG>(WA_ERROR));
}

TEST_F(DisplayService, SoundsWithoutADisplayAreDroppedWithoutWaiting) {
  Beep(440, 10);
  Alarm(WA_NOTE);
  EXPECT_TRUE(HeadlessLog::Get().Sounds().empty());
  EXPECT_TRUE(WaitPresented(0));
}

TEST_F(DisplayService, ResizeFromTheDriverChangesTheScreenSize) {
  auto shared = std::make_shared<ScriptedDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<ScriptedDriver>(shared); });
  ASSERT_TRUE(Start());
  EXPECT_EQ(Cols(), 40);
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->resizePending = true;
    shared->resizeCols = 50;
    shared->resizeRows = 20;
  }
  bool resized = false;
  for (int i = 0; i < 500 && !resized; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lock(shared->mutex);
    resized = shared->lastCols == 50 && shared->lastRows == 20;
  }
  EXPECT_TRUE(resized) << "a frame of the new size is presented";
  EXPECT_EQ(Cols(), 50);
  EXPECT_EQ(Rows(), 20);
  Stop();
  std::lock_guard<std::mutex> lock(shared->mutex);
  EXPECT_TRUE(shared->closed) << "Stop gives the screen back";
}

// The first frame waits for the windows' first paint: the user's first sight is the window, not
// an empty desktop that the window replaces a frame later.
TEST_F(DisplayService, TheFirstFrameHoldsTheWindowThatPaintsWithinTheWait) {
  SetFirstFrameWait(std::chrono::seconds(10));  // no machine is slow enough to decide this
  g_window = std::make_shared<SurfaceBox>();
  SetFeed({OneWindow, nullptr, nullptr, nullptr});
  auto shared = std::make_shared<FirstFrameDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<FirstFrameDriver>(shared); });
  ASSERT_TRUE(Start());
  {
    // The display thread waits with a limit while the window has not painted yet.
    std::unique_lock<std::mutex> lock(shared->mutex);
    ASSERT_TRUE(
        shared->changed.wait_for(lock, std::chrono::seconds(10), [&] { return shared->waiting; }));
    ASSERT_TRUE(shared->frames.empty()) << "nothing presented before the window painted";
  }
  PaintWindow();
  ASSERT_TRUE(WaitPresented(10000));
  std::lock_guard<std::mutex> lock(shared->mutex);
  ASSERT_FALSE(shared->frames.empty());
  EXPECT_TRUE(ShowsWindow(shared->frames.front())) << "the first frame presented holds the window";
  EXPECT_EQ(shared->frames.size(), 1u) << "one frame: no empty desktop before it";
}

TEST_F(DisplayService, AWindowThatNeverPaintsHoldsTheFirstFrameNoLongerThanTheWait) {
  g_window = std::make_shared<SurfaceBox>();  // never painted
  SetFeed({OneWindow, nullptr, nullptr, nullptr});
  auto shared = std::make_shared<WaitingDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<WaitingDriver>(shared); });
  ASSERT_TRUE(Start());
  // No change after Start: the first frame goes out when the wait runs out.
  ASSERT_TRUE(WaitPresented(10000));
  std::lock_guard<std::mutex> lock(shared->mutex);
  ASSERT_FALSE(shared->timeouts.empty());
  for (size_t i = 0; i < shared->waitsBeforeLastFrame; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(shared->timeouts[i], 0) << "every wait before the first frame has a limit";
    EXPECT_LE(shared->timeouts[i], 20) << "within one frame's time of the start";
  }
}

TEST_F(DisplayService, WithNothingToShowTheDisplayThreadWaitsUntilWoken) {
  // No periodic wake-up: once the screen is presented, the next wait has no time limit, and a
  // change ends it.
  auto shared = std::make_shared<WaitingDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<WaitingDriver>(shared); });
  ASSERT_TRUE(Start());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    MarkDirty();
    ASSERT_TRUE(WaitPresented(10000));
    std::unique_lock<std::mutex> lock(shared->mutex);
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(10),
                                         [&] {
                                           return shared->timeouts.size() >
                                                      shared->waitsBeforeLastFrame &&
                                                  shared->timeouts.back() < 0;
                                         }))
        << "last wait allowed: " << shared->timeouts.back() << " ms";
  }
}

TEST_F(DisplayService, AChangeRightAfterAFrameWaitsForTheNextFrameWithoutAWakeUp) {
  // Right after a frame the display thread wakes by itself at the next frame's time: a change
  // meanwhile (the next title of a scan) is shown then, and rings no wake-up of its own. (Not
  // while the start is answered, as a key is: then every change wakes it.)
  auto shared = std::make_shared<HoldingDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<HoldingDriver>(shared); });
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitPresented(10000));
  int wakes = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(shared->mutex);
      ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(10), [&] {
        return shared->holding;
      })) << "the wait after a frame has a time limit";
      wakes = shared->wakes;
      // A limit past the quick pace (2 ms) of an answer: the start has been answered.
      if (shared->heldTimeout > 2) break;
    }
    MarkDirty();
    {
      // The start's answer may be over by now (a slow machine), so the change may ring no
      // wake-up: the held wait ends as its short limit would, and the frame comes at its time.
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->holding) shared->releaseOne = true;
      shared->changed.notify_all();
    }
    ASSERT_TRUE(WaitPresented(10000));
  }
  MarkDirty();
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    EXPECT_EQ(shared->wakes, wakes);
    shared->letGo = true;
    shared->changed.notify_all();
  }
  EXPECT_TRUE(WaitPresented(10000)) << "the change is presented at the thread's own time";
}

// The wait right after a frame is timed only while that pays: once such a wait has found nothing
// (a scan's title comes a little after the display's frame time), the thread waits after its next
// frame without a limit, and the change that follows is shown at once when it comes; a change
// that comes within a frame (a screen that changes every few milliseconds) brings the timed wait
// back.
TEST_F(DisplayService, TheWaitAfterAFrameIsTimedOnlyWhileThatPays) {
  auto shared = std::make_shared<WaitingDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<WaitingDriver>(shared); });
  ASSERT_TRUE(Start());
  // The first wait after a frame of `round`; waits until the thread has begun the wait after it.
  auto waitAfterFrame = [&](int round) {
    SCOPED_TRACE(round);
    std::unique_lock<std::mutex> lock(shared->mutex);
    EXPECT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(10), [&] {
      return shared->timeouts.size() > shared->waitsBeforeLastFrame + 1 ||
             (shared->timeouts.size() > shared->waitsBeforeLastFrame &&
              shared->timeouts.back() < 0);
    }));
    return shared->timeouts.size() > shared->waitsBeforeLastFrame
               ? shared->timeouts[shared->waitsBeforeLastFrame]
               : 0;
  };
  ASSERT_TRUE(WaitPresented(10000));
  EXPECT_GE(waitAfterFrame(0), 0) << "timed at first";
  // That wait runs out with nothing changed: the thread then waits without a limit.
  {
    std::unique_lock<std::mutex> lock(shared->mutex);
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return shared->timeouts.back() < 0; }));
  }
  MarkDirty();
  ASSERT_TRUE(WaitPresented(10000)) << "a change after a quiet spell is shown at once";
  const auto presented = std::chrono::steady_clock::now();
  EXPECT_LT(waitAfterFrame(1), 0) << "the timed wait found nothing last time";
  MarkDirty();  // within the frame, unless this thread was held up
  // Frames are 20 ms apart: a change marked within half of that came within the frame.
  const bool withinFrame =
      std::chrono::steady_clock::now() - presented < std::chrono::milliseconds(10);
  ASSERT_TRUE(WaitPresented(10000));
  if (withinFrame) {
    EXPECT_GE(waitAfterFrame(2), 0) << "a change came within the frame";
  }
}

TEST_F(DisplayService, ScreenKeepsFollowingAStreamOfChanges) {
  auto shared = std::make_shared<ScriptedDriver::Shared>();
  SetDriverFactory([shared] { return std::make_unique<ScriptedDriver>(shared); });
  ASSERT_TRUE(Start());
  std::atomic<bool> done{false};
  std::thread painter([&] {
    while (!done) MarkDirty();  // a change without pause, as a busy scan makes
  });
  // Frames must keep coming while the changes never stop (the limit is only a hang guard).
  int frames = 0;
  for (int i = 0; i < 1000 && frames < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lock(shared->mutex);
    frames = shared->frames;
  }
  done = true;
  painter.join();
  EXPECT_GE(frames, 5);
  EXPECT_TRUE(WaitPresented(5000)) << "the last change is presented too";
}

}  // namespace
}  // namespace plat::display
