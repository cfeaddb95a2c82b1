// A built-in xterm description for tests and benchmarks, which must not depend on the machine's
// terminfo database.
#include "display/terminal/caps.h"

#include <string>

namespace plat::term {

TermCaps XtermCaps(int colours) {
  TermCaps caps;
  caps.name = "xterm-256color";
  caps.colours = colours;
  caps.cursorTo = [](int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  for (int i = 0; i < colours && i < 256; ++i) {
    if (i < 8) {
      caps.fg[i] = "\x1b[3" + std::to_string(i) + "m";
      caps.bg[i] = "\x1b[4" + std::to_string(i) + "m";
    } else {
      caps.fg[i] = "\x1b[38;5;" + std::to_string(i) + "m";
      caps.bg[i] = "\x1b[48;5;" + std::to_string(i) + "m";
    }
  }
  caps.reset = "\x1b(B\x1b[m";
  caps.bold = "\x1b[1m";
  caps.underline = "\x1b[4m";
  caps.reverse = "\x1b[7m";
  caps.dim = "\x1b[2m";
  caps.hideCursor = "\x1b[?25l";
  caps.showCursor = "\x1b[?12l\x1b[?25h";
  caps.enterAltScreen = "\x1b[?1049h\x1b[22;0;0t";
  caps.exitAltScreen = "\x1b[?1049l\x1b[23;0;0t";
  caps.keypadOn = "\x1b[?1h\x1b=";
  caps.keypadOff = "\x1b[?1l\x1b>";
  caps.clearScreen = "\x1b[H\x1b[2J";
  caps.bell = "\a";
  caps.keys = {
      {"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"},  {"kcub1", "\x1bOD"},   {"kcuf1", "\x1bOC"},
      {"khome", "\x1bOH"},  {"kend", "\x1bOF"},   {"kpp", "\x1b[5~"},    {"knp", "\x1b[6~"},
      {"kdch1", "\x1b[3~"}, {"kich1", "\x1b[2~"}, {"kLFT", "\x1b[1;2D"}, {"kRIT", "\x1b[1;2C"},
      {"kUP", "\x1b[1;2A"}, {"kDN", "\x1b[1;2B"}, {"kbs", "\x7f"},       {"kcbt", "\x1b[Z"},
      {"kf1", "\x1bOP"},    {"kf2", "\x1bOQ"},    {"kf3", "\x1bOR"},     {"kf4", "\x1bOS"},
      {"kf5", "\x1b[15~"},  {"kf10", "\x1b[21~"}, {"kf12", "\x1b[24~"},  {"kf22", "\x1b[21;2~"}};
  return caps;
}

}  // namespace plat::term
