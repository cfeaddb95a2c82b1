// The headless driver: presents into HeadlessLog, records sounds there, and never produces input
// of its own (the test desktop hands input to the window core directly).
#include "display/headless/headless.h"

#include <chrono>
#include <condition_variable>

namespace plat {

// Frames and sounds from any headless driver end up in one process-wide log, whose state sits
// behind a lock that each access takes anew. Sounds() and Screen() return copies, so a test can
// inspect them while the display thread goes on presenting. The driver itself holds only its fixed
// size and the flag through which Wake() ends WaitInput().
HeadlessLog& HeadlessLog::Get() { return NeverDestroyed<HeadlessLog>(); }

void HeadlessLog::Record(SoundRecord r) { state_.Lock()->sounds.push_back(r); }

std::vector<SoundRecord> HeadlessLog::Sounds() const { return state_.Lock()->sounds; }

void HeadlessLog::Clear() {
  auto s = state_.Lock();
  s->sounds.clear();
  s->screen = Surface();
}

void HeadlessLog::SetScreen(const Surface& s) { state_.Lock()->screen = s; }

Surface HeadlessLog::Screen() const { return state_.Lock()->screen; }

namespace {

class HeadlessDriver : public DisplayDriver {
 public:
  // Each dimension falls back on its own: (0, 30) gives 80 x 30.
  HeadlessDriver(int cols, int rows) : cols_(cols > 0 ? cols : 80), rows_(rows > 0 ? rows : 25) {}

  bool Open(std::string&) override { return true; }
  void Close() override {}
  int Cols() const override { return cols_; }
  int Rows() const override { return rows_; }
  void Present(const Surface& screen) override { HeadlessLog::Get().SetScreen(screen); }

  void WaitInput(int timeoutMs, std::vector<InputEvent>&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs < 0) {
      // The predicate makes a Wake() that came before this wait count, and ignores spurious
      // wakeups.
      wake_.wait(lock, [this] { return woken_; });
    } else {
      wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
    }
    // Cleared still under the lock, so several wakes before this point merge into one early
    // return.
    woken_ = false;
  }

  void Wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    wake_.notify_all();
  }

  void Beep(ULONG freq, ULONG ms) override {
    HeadlessLog::Get().Record(SoundRecord{SoundRecord::Kind::Beep, freq, ms});
  }
  void Alarm(ULONG type) override {
    // An alarm has no duration: its type takes the slot of a beep's frequency, followed by 0.
    HeadlessLog::Get().Record(SoundRecord{SoundRecord::Kind::Alarm, type, 0});
  }

 private:
  const int cols_;
  const int rows_;
  std::mutex mutex_;  // guards woken_
  std::condition_variable wake_;
  bool woken_ = false;
};

}  // namespace

std::unique_ptr<DisplayDriver> MakeHeadlessDriver(int cols, int rows) {
  return std::make_unique<HeadlessDriver>(cols, rows);
}

}  // namespace plat
