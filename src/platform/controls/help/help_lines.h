// The help window's text laid out for a width: the key table's groups, each a heading and its
// rows in two columns (what to press, what it does), both wrapped at blanks to fit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::help {

struct HelpLine {
  std::string keys;  // the left column ("" on a continuation line)
  std::string does;  // the right column
  bool heading = false;
};

// The widest the left column gets, in cells: a few long key lists wrap rather than push every
// description far to the right.
constexpr int kMaxKeyCols = 28;
// Cells between the two columns.
constexpr int kColumnGap = 2;

// The help text for a window `cols` cells wide: a heading line (its text in `keys`) before each
// group's rows, a blank line between groups.
struct HelpText {
  int doesCol = 0;  // where the right column begins
  std::vector<HelpLine> lines;
};
HelpText LayOutHelp(int cols);

// `text` broken at blanks into lines of at most `cols` cells; a word longer than that is cut
// between the pieces the screen draws as one. At least one line, "" for an empty text.
std::vector<std::string> WrapText(std::string_view text, int cols);

}  // namespace plat::help
