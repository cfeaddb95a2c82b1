// Key hints: the bottom row of the screen names the keys that matter where the keys go now (the
// window that holds the capture, else the focus window), and a click on a hint gives that very
// key to that window. The row is the desktop's own; each control says which hints it wants.
//
// A control registers its class's hints once, with its class (SetClassHints); a window may show
// others for a while (SetWindowHints: a frame being moved, a message box by its buttons). The
// hints shown are those of the window that gets the keys, or of the nearest window around it
// that has some (a program's own window inside a frame shows the frame's). Hints are tables of
// static storage: the row keeps pointers to them, never copies.
//
// Any window may add a note, shown at the start of the row while its hints show (SetHintNote:
// the text a list is searching for, say). Every function here may be called from any thread.
#pragma once

#include <span>
#include <string_view>

#include "pmapi.h"

namespace plat::hints {

// One hint: the key as the user reads it, what it does there, and the key a click gives.
struct Hint {
  std::string_view key;    // "F2", "Shift+F10", "Enter"
  std::string_view label;  // "Rename"; empty for a key that says enough by its name
  USHORT vk = 0;           // the key a click gives: a virtual key (VK_), or 0
  char32_t ch = 0;         // ... or a character
  USHORT kc = 0;           // with these KC_SHIFT / KC_CTRL / KC_ALT
};

using HintSet = std::span<const Hint>;

// Below this many rows the screen has no room to spare for the hint row, which then hides and
// gives its row back to the windows.
inline constexpr int kHintRowMinRows = 10;
inline constexpr bool RowShownAt(int screenRows) { return screenRows >= kHintRowMinRows; }

// The hints of every window of a class (a table of static storage), set when the class is
// registered.
void SetClassHints(PCSZ className, HintSet hints);
// The hints this window shows instead of its class's; an empty set gives it its class's again.
void SetWindowHints(HWND hwnd, HintSet hints);
// A short text shown at the start of the hint row while the window's hints (or those of a
// window around it) are shown; empty to take it away. Kept with the window: it goes with it.
void SetHintNote(HWND hwnd, std::string_view note);

}  // namespace plat::hints
