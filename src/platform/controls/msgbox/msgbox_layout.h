// The message box's look, worked out without a window: which buttons a style asks for, how the
// text wraps, and how big the box is. The window procedure in msgbox.cpp draws from this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pmapi.h"

namespace plat {

struct MsgBoxButton {
  const char* label;  // "OK", "Cancel", ...
  ULONG id;           // MBID_ value returned when chosen
  char32_t key;       // the letter that chooses it (lower case)
};

// The buttons of an MB_ style (its low four bits), left to right.
std::vector<MsgBoxButton> ButtonsForStyle(ULONG style);
// Index of the button that has the focus first (MB_DEFBUTTON1/2/3, kept within range).
int DefaultButton(ULONG style, size_t count);
// What Esc chooses: the Cancel button, or the only button; -1 when Esc means nothing.
int EscapeButton(const std::vector<MsgBoxButton>& buttons);

// Wraps text into lines of at most `width` cells as DrawText shows them: at spaces where it can,
// inside a word too long for a line otherwise (never inside a character). Line ends in the text
// are not line breaks: the text may carry file names, and DrawText shows them as ^J.
std::vector<std::string> WrapText(std::string_view text, int width);

struct MsgBoxLayout {
  int cols = 0;  // the whole box, borders included
  int rows = 0;
  int textCols = 0;
  std::vector<std::string> lines;
  std::vector<MsgBoxButton> buttons;
  int buttonsRow = 0;             // row of the buttons inside the box
  std::vector<int> buttonCols;    // first column of each button inside the box
  std::vector<int> buttonWidths;  // cells of each button, brackets included
};

// Sizes the box for a screen of screenCols x screenRows: the text no wider than 60 cells (or the
// screen allows), the caption and the buttons always fitting when the screen allows.
MsgBoxLayout LayOutMessageBox(std::string_view caption, std::string_view text, ULONG style,
                              int screenCols, int screenRows);

}  // namespace plat
