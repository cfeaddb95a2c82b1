// Titles in fewer cells than they need. A title that does not fit is cut where it says least and
// the cut is shown with a mark: a path keeps its end (a directory's own name is what tells
// windows apart) and, when there is room, what comes before the path (the program's name);
// any other text keeps its start.
#pragma once

#include <string_view>

#include "display/surface.h"

namespace plat {

// The mark drawn where a title was cut (in Role::Placeholder, so that it cannot be taken for a
// character of the title; a terminal without UTF-8 shows its ASCII stand-in, '.').
constexpr char32_t kCutMark = U'\u2026';

// What of a title is drawn in `maxCols` cells: `head` from its start, then (when `cut`) the
// mark, then `tail` from its end; head, mark and tail together take at most maxCols cells. A
// title that fits is all head. Cuts fall between characters as DrawText draws them: never
// inside a wide character or a placeholder, never between a letter and its combining accent.
//
// For a title holding a path ('/' or '\' separators), in this order of preference:
//   "TALVERO […/doc/apt]"  what comes before the path, the mark, the path's last components;
//   "…/share/doc/apt]"     the mark and the path's last components;
//   "…ry-long-name]"       the mark and as much of the end as fits.
// Without a separator: "TALVERO: CLOS…", as much of the start as fits, then the mark.
struct TitleCut {
  std::string_view head;
  std::string_view tail;
  bool cut = false;
};
TitleCut CutTitle(std::string_view title, int maxCols);

// Draws a title at (col, row) in at most maxCols cells, cut as CutTitle says; the text through
// DrawText. Returns the cells written.
int DrawTitle(Surface& s, int col, int row, std::string_view title, Role role, int maxCols,
              uint8_t attr = kAttrNone);

// Draws a name or a value at (col, row) in at most maxCols cells: one that does not fit keeps
// its start and ends in the mark, which takes the last cell (so a cut name never reads as a
// whole one). The cut falls between characters as in CutTitle; separators are not looked at,
// since a record's name is read from its start. Returns the cells written.
int DrawStartKept(Surface& s, int col, int row, std::string_view text, Role role, int maxCols,
                  uint8_t attr = kAttrNone);

}  // namespace plat
