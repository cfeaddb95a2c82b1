// The headless display: a screen that exists only in memory, for tests. It records what a person
// would have heard (beeps, alarms) and takes input from the test desktop, which hands it to the
// window core directly.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "display/driver.h"
#include "internal/guarded.h"

namespace plat {

// What every headless driver of the process has recorded. Thread-safe.
class HeadlessLog {
 public:
  static HeadlessLog& Get();  // the process's one log, never destroyed
  void Record(SoundRecord r);
  std::vector<SoundRecord> Sounds() const;
  void Clear();
  // The last screen presented.
  void SetScreen(const Surface& s);
  Surface Screen() const;

 private:
  struct State {
    std::vector<SoundRecord> sounds;
    Surface screen;
  };
  mutable Guarded<State> state_;
};

std::unique_ptr<DisplayDriver> MakeHeadlessDriver(int cols, int rows);

}  // namespace plat
