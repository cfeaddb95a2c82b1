// A built-in xterm description for tests and benchmarks, which must not depend on the machine's
// terminfo database: the xterm column of caps.h's tables, with xterm's colours and addressing.
#include <string>

#include "display/terminal/caps.h"

namespace plat::term {

namespace {

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int k = 0;
  unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && k < 12);
  while (k > 0) out += digits[--k];
}

}  // namespace

std::string AnsiCursorTo(int row, int col) {
  std::string out = "\x1b[";  // short enough to stay in the string itself: no allocation
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, col + 1);
  out += 'H';
  return out;
}

TermCaps XtermCaps(int colours) {
  TermCaps caps;
  caps.name = "xterm-256color";
  caps.colours = colours;
  caps.cursorTo = AnsiCursorTo;
  for (int i = 0; i < colours && i < 256; ++i) {
    if (i < 8) {
      caps.fg[i] = "\x1b[3" + std::to_string(i) + "m";
      caps.bg[i] = "\x1b[4" + std::to_string(i) + "m";
    } else {
      caps.fg[i] = "\x1b[38;5;" + std::to_string(i) + "m";
      caps.bg[i] = "\x1b[48;5;" + std::to_string(i) + "m";
    }
  }
  for (const StringCap& cap : kStringCaps) caps.*cap.field = cap.xterm;
  for (const KeyCap& key : kKeyCaps) {
    if (key.xterm) caps.keys.emplace_back(key.terminfo, key.xterm);
  }
  return caps;
}

}  // namespace plat::term
