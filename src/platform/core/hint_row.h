// The hint row itself: what it shows for the window that gets the keys, how that is laid out in
// the screen's width, how the display draws it and how a click on it becomes a key. The
// display draws it over the bottom row of the screen through the core's feed (Draw,
// ScreenCursor); the window core hands it the mouse presses made there. Controls use hints.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/hints.h"
#include "desk_values.h"
#include "internal/input_event.h"

namespace plat::hints {

// Whether the row shows on the screen as it is now, and the screen's row it takes (-1: none).
bool RowShown();
int RowOnScreen();

// What the row shows now: the hints of the window that gets the keys (or of the nearest window
// around it with hints) and the note set on one of them. Empty when no window gets keys.
struct Shown {
  HintSet hints;
  std::string note;
};
Shown NowShown();

// One piece of the laid-out row: text in a role from a column; `hint` is the index of the hint
// it belongs to (the key and its label), -1 for the note.
struct Piece {
  int col = 0;
  int cols = 0;
  std::string_view text;
  Role role = Role::Hint;
  int hint = -1;
};
// The row laid out in `cols` cells: the note first (cut to fit when it alone is too long), then
// each hint as "key label", two blanks apart, as many whole hints from the start as fit.
std::vector<Piece> LayOut(const Shown& shown, int cols);

// Draws the row over the screen's bottom row, when it shows.
void Draw(Surface& screen);
// The focus window's text cursor as the screen shows it: none on the row (the display's feed).
void ScreenCursor(int* col, int* row);

// The key a press on the row's cell at `col` gives: the hint's key, or nothing (between hints,
// on the note).
std::optional<InputEvent> KeyAt(const Shown& shown, int cols, int col);

// The window core asks this first of every mouse event, when its turn in the input line comes. A
// press on the row is the row's: *key is set to the key of the hint under it (if any), which the
// core then routes in the press's place, to the window that gets the keys; its release is the
// row's too. True when the event was the row's and goes nowhere else.
bool TakeMouse(const InputEvent& ev, std::optional<InputEvent>* key);

}  // namespace plat::hints
