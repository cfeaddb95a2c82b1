// What the driver needs to know of a terminal, read once from terminfo when the desktop opens
// (terminfo.cpp, the only file that includes ncurses) or made up by tests.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat::term {

// Every output string is the bytes to write, padding already processed by terminfo (so it never
// holds "$<...>"); `keys` are what the terminal sends, as terminfo gives them.
struct TermCaps {
  std::string name;  // the terminal's name as TERM gave it
  int colours = 0;
  bool eatNewlineGlitch = true;  // xenl: writing the last column does not scroll at once
  // Cursor addressing (row and column from 0). Called on the display thread only.
  std::function<std::string(int row, int col)> cursorTo;
  std::array<std::string, 256> fg;  // set-foreground per colour index (empty beyond `colours`)
  std::array<std::string, 256> bg;
  std::string reset;  // sgr0
  std::string bold, underline, reverse, dim;
  std::string hideCursor, showCursor;
  std::string enterAltScreen, exitAltScreen;
  std::string keypadOn, keypadOff;
  std::string clearScreen;
  std::string bell;
  // Key capabilities the terminal has: terminfo name (kcuu1, kf22, ...) and its byte sequence.
  std::vector<std::pair<std::string, std::string>> keys;
};

// Reads the capabilities of terminal `term` for the terminal open on `fd`. False, with one
// plain line in `why`, when terminfo does not know the terminal or it cannot address the cursor.
bool LoadTermCaps(const std::string& term, int fd, TermCaps& caps, std::string& why);

// Frees what LoadTermCaps took from terminfo.
void ReleaseTermCaps();

// An xterm-like terminal with the given number of colours, without terminfo (tests, benchmarks).
TermCaps XtermCaps(int colours);

}  // namespace plat::term
