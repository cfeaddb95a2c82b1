// A small model of an xterm-like screen for tests: it applies the bytes the driver writes (the
// sequences of XtermCaps, and those of the vt100 family: sgr0 also shifts in the standard
// character set, and padding comes as NULs, which terminals ignore) and tells what a person
// would see, cell by cell. Any other control byte outside those sequences is counted as a leak;
// text is text, "$<5>" included.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/terminal/palette.h"

namespace term_test {

struct VtCell {
  char32_t ch = U' ';  // 0: right half of a wide character
  plat::term::Style style;
};

class VtModel {
 public:
  VtModel(int cols, int rows);
  void Apply(std::string_view bytes);

  const VtCell& at(int col, int row) const { return cells_[row * cols_ + col]; }
  std::string RowText(int row) const;
  int leaks() const { return leaks_; }  // raw control bytes seen outside sequences
  std::set<std::string> modesOn;        // private modes ("?1000") set and not reset
  bool altScreen() const { return modesOn.count("?1049") > 0; }
  int cursorRow = 0;
  int cursorCol = 0;

 private:
  void Csi(std::string_view params, char final);
  void Sgr(std::string_view params);
  void Put(char32_t ch);

  int cols_;
  int rows_;
  std::vector<VtCell> cells_;
  plat::term::Style style_;
  int leaks_ = 0;
};

}  // namespace term_test
