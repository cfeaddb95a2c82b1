// What the driver needs to know of a terminal, read once from terminfo when the desktop opens
// (terminfo.cpp, the only file that includes ncurses) or taken from the built-in xterm
// (xterm_caps.cpp, for tests and benchmarks). Both fill TermCaps from the tables below, the one
// home of every capability the driver writes or reads: a new one is a field and a table row.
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
  // Mouse reports (modes 1000 clicks, 1002 motion while a button is held, 1006 the SGR form) and
  // bracketed paste (2004): terminfo has no capability for them, every terminal gets these.
  std::string reportsOn, reportsOff;
  // Key capabilities the terminal has: terminfo name (kcuu1, kf22, ...) and its byte sequence.
  std::vector<std::pair<std::string, std::string>> keys;
};

// The capabilities without parameters: terminfo name (null: terminfo has none, the fallback is
// always written), where it goes, what is written when the terminal has none (empty: nothing),
// and the built-in xterm's bytes.
struct StringCap {
  const char* terminfo;
  std::string TermCaps::*field;
  const char* fallback;
  const char* xterm;
};
inline const StringCap kStringCaps[] = {
    {"sgr0", &TermCaps::reset, "", "\x1b(B\x1b[m"},
    {"bold", &TermCaps::bold, "", "\x1b[1m"},
    {"smul", &TermCaps::underline, "", "\x1b[4m"},
    {"rev", &TermCaps::reverse, "", "\x1b[7m"},
    {"dim", &TermCaps::dim, "", "\x1b[2m"},
    {"civis", &TermCaps::hideCursor, "", "\x1b[?25l"},
    {"cnorm", &TermCaps::showCursor, "", "\x1b[?12l\x1b[?25h"},
    {"smcup", &TermCaps::enterAltScreen, "", "\x1b[?1049h\x1b[22;0;0t"},
    {"rmcup", &TermCaps::exitAltScreen, "", "\x1b[?1049l\x1b[23;0;0t"},
    {"smkx", &TermCaps::keypadOn, "", "\x1b[?1h\x1b="},
    {"rmkx", &TermCaps::keypadOff, "", "\x1b[?1l\x1b>"},
    {"clear", &TermCaps::clearScreen, "", "\x1b[H\x1b[2J"},
    {"bel", &TermCaps::bell, "\a", "\a"},
    {nullptr, &TermCaps::reportsOn, "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h",
     "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h"},
    {nullptr, &TermCaps::reportsOff, "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l",
     "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l"},
};

// The keys the decoder knows: terminfo name, and what the built-in xterm sends (null: a key the
// built-in xterm leaves out, so that tests meet a terminal without it).
struct KeyCap {
  const char* terminfo;
  const char* xterm;
};
inline constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"},  {"kcub1", "\x1bOD"},    {"kcuf1", "\x1bOC"},
    {"khome", "\x1bOH"},  {"kend", "\x1bOF"},   {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},
    {"kdch1", "\x1b[3~"}, {"kich1", "\x1b[2~"}, {"kLFT", "\x1b[1;2D"},  {"kRIT", "\x1b[1;2C"},
    {"kUP", "\x1b[1;2A"}, {"kDN", "\x1b[1;2B"}, {"kbs", "\x7f"},        {"kcbt", "\x1b[Z"},
    {"kent", nullptr},    {"kf1", "\x1bOP"},    {"kf2", "\x1bOQ"},      {"kf3", "\x1bOR"},
    {"kf4", "\x1bOS"},    {"kf5", "\x1b[15~"},  {"kf6", nullptr},       {"kf7", nullptr},
    {"kf8", nullptr},     {"kf9", nullptr},     {"kf10", "\x1b[21~"},   {"kf11", nullptr},
    {"kf12", "\x1b[24~"}, {"kf13", nullptr},    {"kf14", nullptr},      {"kf15", nullptr},
    {"kf16", nullptr},    {"kf17", nullptr},    {"kf18", nullptr},      {"kf19", nullptr},
    {"kf20", nullptr},    {"kf21", nullptr},    {"kf22", "\x1b[21;2~"}, {"kf23", nullptr},
    {"kf24", nullptr},    {"kHOM", nullptr},    {"kEND", nullptr},
};

// Reads the capabilities of terminal `term` for the terminal open on `fd`. False, with one
// plain line in `why`, when terminfo does not know the terminal or it cannot address the cursor.
bool LoadTermCaps(const std::string& term, int fd, TermCaps& caps, std::string& why);

// Frees what LoadTermCaps took from terminfo.
void ReleaseTermCaps();

// An xterm-like terminal with the given number of colours, without terminfo (tests, benchmarks).
TermCaps XtermCaps(int colours);

// The cursor addressing of xterm and the terminals like it, ESC [ row+1 ; col+1 H, made without
// terminfo's interpreter: the driver addresses the cursor at least once per frame, and the
// interpreter formats each number through the C library's printf.
inline constexpr const char* kAnsiCup = "\x1b[%i%p1%d;%p2%dH";  // its terminfo form
std::string AnsiCursorTo(int row, int col);

}  // namespace plat::term
