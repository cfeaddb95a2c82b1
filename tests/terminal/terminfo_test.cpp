// What the driver reads from the machine's terminfo: each capability lands in its own field.
// The expected bytes are the parts of each string that every ncurses version of these entries
// has in common.
#include <gtest/gtest.h>

#include <string>

#include "display/terminal/caps.h"
#include "pty_fixture.h"

namespace {

using plat::term::TermCaps;

struct Field {
  const char* what;
  std::string TermCaps::*field;
  const char* xterm;  // part of the xterm-256color string
  const char* vt100;  // part of the vt100 string, "" where it has none (nothing is written)
};

const Field kFields[] = {
    {"sgr0", &TermCaps::reset, "\x1b[m", "\x1b[m"},
    {"bold", &TermCaps::bold, "\x1b[1m", "\x1b[1m"},
    {"smul", &TermCaps::underline, "\x1b[4m", "\x1b[4m"},
    {"rev", &TermCaps::reverse, "\x1b[7m", "\x1b[7m"},
    {"dim", &TermCaps::dim, "\x1b[2m", ""},
    {"civis", &TermCaps::hideCursor, "\x1b[?25l", ""},
    {"cnorm", &TermCaps::showCursor, "\x1b[?25h", ""},
    {"smcup", &TermCaps::enterAltScreen, "\x1b[?1049h", ""},
    {"rmcup", &TermCaps::exitAltScreen, "\x1b[?1049l", ""},
    {"smkx", &TermCaps::keypadOn, "\x1b[?1h", "\x1b[?1h"},
    {"rmkx", &TermCaps::keypadOff, "\x1b[?1l", "\x1b[?1l"},
    {"clear", &TermCaps::clearScreen, "\x1b[2J", "\x1b[H\x1b[J"},
    {"bel", &TermCaps::bell, "\a", "\a"},
};

TEST(Terminfo, EachCapabilityGoesToItsOwnField) {
  term_test::Pty pty;
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    const bool xterm = std::string(term) == "xterm-256color";
    TermCaps caps;
    std::string why;
    ASSERT_TRUE(plat::term::LoadTermCaps(term, pty.slave(), caps, why)) << why;
    for (const Field& f : kFields) {
      const std::string& got = caps.*f.field;
      const std::string want = xterm ? f.xterm : f.vt100;
      if (want.empty()) {
        EXPECT_EQ(got, "") << f.what << ": a capability the terminal lacks writes nothing";
      } else {
        EXPECT_NE(got.find(want), std::string::npos) << f.what;
      }
      EXPECT_EQ(got.find("$<"), std::string::npos) << f.what << ": padding is processed";
    }
    plat::term::ReleaseTermCaps();
  }
}

}  // namespace

namespace {

TEST(Terminfo, CursorAddressingWritesTerminfosBytesForEveryPosition) {
  // xterm's addressing is made without terminfo's interpreter, vt100's (which carries padding)
  // through it: both give what terminfo gives, at the corners of the largest screen too.
  struct Case {
    const char* term;
    int row;
    int col;
    const char* want;  // how the bytes begin; vt100's padding follows
  };
  const Case cases[] = {
      {"xterm-256color", 0, 0, "\x1b[1;1H"},
      {"xterm-256color", 9, 99, "\x1b[10;100H"},
      {"xterm-256color", 59, 199, "\x1b[60;200H"},
      {"xterm-256color", 2046, 4094, "\x1b[2047;4095H"},
      {"vt100", 0, 0, "\x1b[1;1H"},
      {"vt100", 23, 79, "\x1b[24;80H"},
  };
  term_test::Pty pty;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.row) + "," + std::to_string(c.col));
    TermCaps caps;
    std::string why;
    ASSERT_TRUE(plat::term::LoadTermCaps(c.term, pty.slave(), caps, why)) << why;
    const std::string got = caps.cursorTo(c.row, c.col);
    const std::string want = c.want;
    EXPECT_EQ(got.substr(0, want.size()), want);
    EXPECT_EQ(got.find_first_not_of('\0', want.size()), std::string::npos)
        << "only padding follows";
    if (std::string(c.term) == "xterm-256color") {
      EXPECT_EQ(got.size(), want.size()) << "xterm's addressing has no padding";
    }
    plat::term::ReleaseTermCaps();
  }
}

}  // namespace
