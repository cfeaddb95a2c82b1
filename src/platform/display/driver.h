// The display driver interface: the one thing that talks to a real screen. The headless driver
// is its null implementation for tests; the terminal driver (ncursesw) is the real one. Only the
// display thread calls a driver.
#pragma once

#include <string>
#include <vector>

#include "desk_values.h"
#include "internal/input_event.h"
#include "pmapi.h"

namespace plat {

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
  // Takes the screen. On failure `why` holds one plain line saying why.
  virtual bool Open(std::string& why) = 0;
  // Gives the screen back exactly as it was found. Safe to call more than once.
  virtual void Close() = 0;
  virtual int Cols() const = 0;
  virtual int Rows() const = 0;
  // Shows the composed screen; writes only what changed since the last call.
  virtual void Present(const Surface& screen) = 0;
  // Waits up to timeoutMs (without a limit when negative) for input and appends what arrived.
  // Returns early after Wake().
  virtual void WaitInput(int timeoutMs, std::vector<InputEvent>& out) = 0;
  // Interrupts WaitInput from another thread (the screen changed). Thread-safe.
  virtual void Wake() = 0;
  virtual void Beep(ULONG freq, ULONG ms) = 0;
  virtual void Alarm(ULONG type) = 0;
};

}  // namespace plat
