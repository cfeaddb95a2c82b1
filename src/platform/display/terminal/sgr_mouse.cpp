/*
 * Turns the parameters of a terminal mouse report into a desktop input event and marks presses as
 * single or double clicks. The parser keeps no state: it splits out three numbers, then reads
 * modifiers, wheel, motion and button from the bits of the first. The click timer remembers the
 * last press between calls, so one timer has to see the presses in order.
 */
#include "display/terminal/sgr_mouse.h"

#include <array>
#include <charconv>

namespace plat::term {

namespace {

// Reads exactly three decimal numbers separated by ';'.
bool ThreeNumbers(std::string_view s, std::array<int, 3>& n) {
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= s.size() || s[pos] != ';') return false;
      ++pos;
    }
    const char* begin = s.data() + pos;
    const char* end = s.data() + s.size();
    // An empty field or a number too large for int fails here, but a minus sign is accepted, so
    // the caller checks the ranges.
    auto [ptr, ec] = std::from_chars(begin, end, n[i]);
    if (ec != std::errc() || ptr == begin) return false;
    pos = static_cast<size_t>(ptr - s.data());
  }
  return pos == s.size();
}

USHORT Modifiers(int b) {
  USHORT kc = 0;
  if (b & 4) kc |= KC_SHIFT;
  if (b & 8) kc |= KC_ALT;
  if (b & 16) kc |= KC_CTRL;
  return kc;
}

// The terminal's button number (0 left, 1 middle, 2 right) as the desktop's.
int DesktopButton(int low) {
  switch (low) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

std::optional<InputEvent> ParseSgrMouse(std::string_view params, char final) {
  std::array<int, 3> n{};
  if ((final != 'M' && final != 'm') || !ThreeNumbers(params, n)) return std::nullopt;
  const int b = n[0];
  if (b < 0 || n[1] < 1 || n[2] < 1 || (b & 128)) return std::nullopt;  // 128+: extra buttons
  InputEvent ev;
  ev.kind = InputEvent::Kind::Mouse;
  ev.col = n[1] - 1;
  ev.row = n[2] - 1;
  ev.kc = Modifiers(b);
  const int low = b & 3;
  if (b & 64) {
    if (final == 'm' || low > 1) return std::nullopt;  // no release for the wheel; 2/3 sideways
    ev.mouse = InputEvent::MouseKind::Wheel;
    ev.wheel = low == 0 ? 1 : -1;  // one report a notch; the window decides what a notch scrolls
    return ev;
  }
  // Motion with no button is kept: b = 35 has low bits 3 and gives a Move with button 0.
  if (b & 32) {
    ev.mouse = InputEvent::MouseKind::Move;
    ev.button = DesktopButton(low);
    return ev;
  }
  ev.button = DesktopButton(low);
  if (ev.button == 0) return std::nullopt;
  ev.mouse = final == 'M' ? InputEvent::MouseKind::Down : InputEvent::MouseKind::Up;
  return ev;
}

void ClickTimer::Stamp(InputEvent& ev, int64_t nowMs) {
  if (ev.kind != InputEvent::Kind::Mouse || ev.mouse != InputEvent::MouseKind::Down) return;
  // Requiring clicks_ == 1 stops a chain: presses at 0, 300 and 500 ms on one cell count 1, 2, 1.
  const bool again = have_ && clicks_ == 1 && ev.button == button_ && ev.col == col_ &&
                     ev.row == row_ && nowMs - at_ >= 0 && nowMs - at_ <= kDoubleClickMs;
  ev.clicks = again ? 2 : 1;
  have_ = true;
  button_ = ev.button;
  col_ = ev.col;
  row_ = ev.row;
  at_ = nowMs;
  clicks_ = ev.clicks;
}

}  // namespace plat::term
