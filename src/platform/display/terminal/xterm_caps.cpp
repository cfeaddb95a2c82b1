// A built-in xterm description for tests and benchmarks, which must not depend on the machine's
// terminfo database: the xterm column of caps.h's tables, with xterm's colours and addressing.
#include <string>

#include "display/terminal/caps.h"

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
  for (const StringCap& cap : kStringCaps) caps.*cap.field = cap.xterm;
  for (const KeyCap& key : kKeyCaps) {
    if (key.xterm) caps.keys.emplace_back(key.terminfo, key.xterm);
  }
  return caps;
}

}  // namespace plat::term
