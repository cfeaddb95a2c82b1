// One input event as a display driver reads it and the window core delivers it: a value that
// the display (which produces it) and the core (which turns it into messages) both include, so
// that neither includes the other for it.
#pragma once

#include <string>

#include "pmapi.h"

namespace plat {

// The most characters a paste brings: as many as an edit field holds unless told otherwise.
// What a paste holds beyond them is dropped as it arrives.
inline constexpr size_t kMaxPasteChars = 4096;

struct InputEvent {
  // Gone: the terminal went away (hung up, its window closed); nothing more comes from it.
  enum class Kind { Key, Mouse, Resize, Paste, Gone } kind = Kind::Key;
  // Key: a virtual key (VK_) or a character, with KC_SHIFT / KC_CTRL / KC_ALT / KC_PASTED.
  USHORT vk = 0;
  char32_t ch = 0;
  USHORT kc = 0;
  // Mouse: position in screen cells (row 0 at the top).
  enum class MouseKind { Down, Up, Move, Wheel } mouse = MouseKind::Move;
  int button = 0;  // 1, 2 or 3 for Down/Up; for Move the button held, or 0
  int clicks = 1;  // 2 for the second click of a double click (the driver times them)
  int col = 0;
  int row = 0;
  int wheel = 0;  // notches of the wheel: positive up, negative down
  // Resize: the new screen size in cells.
  int cols = 0;
  int rows = 0;
  // Paste: the text as UTF-8 (a byte that was not UTF-8 is U+FFFD), at most kMaxPasteChars
  // characters, line ends and tabs included.
  std::string text;
};

// A key (a virtual key or a character, with its KC_ flags), as a driver reports it.
inline InputEvent KeyEvent(USHORT vk, char32_t ch, USHORT kc) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Key;
  ev.vk = vk;
  ev.ch = ch;
  ev.kc = kc;
  return ev;
}

// A mouse report at a screen cell: button 1-3 for Down/Up (the button held, or 0, for Move).
inline InputEvent MouseEvent(InputEvent::MouseKind kind, int col, int row, int button = 0,
                             USHORT kc = 0, int clicks = 1) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Mouse;
  ev.mouse = kind;
  ev.col = col;
  ev.row = row;
  ev.button = button;
  ev.kc = kc;
  ev.clicks = clicks;
  return ev;
}

}  // namespace plat
