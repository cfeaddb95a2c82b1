// Mouse reports in the SGR form (private mode 1006): CSI < b ; x ; y M for a press or motion,
// ... m for a release. The driver turns on modes 1000 (clicks), 1002 (motion while a button is
// held: dragging) and 1006 itself, and times double clicks itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "display/driver.h"

namespace plat::term {

// Two presses of the same button on the same cell at most this far apart are a double click.
inline constexpr int64_t kDoubleClickMs = 400;

// Parses the part of a report between "CSI <" and its final byte ('M' or 'm'), e.g. "0;12;5".
// Buttons: the left is 1, the right 2 and the middle 3. Cells count from 0. Reports that carry
// nothing the desktop uses (horizontal wheel, extra buttons, a malformed report) give nothing.
std::optional<InputEvent> ParseSgrMouse(std::string_view params, char final);

// Turns a second press into a double click (clicks = 2); a third press starts over.
class ClickTimer {
 public:
  void Stamp(InputEvent& ev, int64_t nowMs);

 private:
  bool have_ = false;
  int button_ = 0;
  int col_ = 0;
  int row_ = 0;
  int64_t at_ = 0;
  int clicks_ = 0;
};

}  // namespace plat::term
