// Cell surfaces: what every window draws into and what the compositor combines into the screen.
// The cell and surface values themselves are in desk_values.h, the lock a window's surface is
// drawn under in internal/surface_box.h; here, the one way text reaches a surface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "desk_values.h"
#include "internal/surface_box.h"

namespace plat {

// Width in cells of a code point as the screen shows it: 0 (a nonspacing mark, a format
// character), 1 or 2; of a cluster cell (display/clusters.h), the cluster's 1 or 2.
int CellWidth(char32_t ch);

// Draws a file name or title at (col, row), at most maxCols cells. This is the one way text of
// outside origin reaches a surface: control characters (C0, DEL, C1), escape sequences, invalid
// UTF-8, bidirectional overrides, invisible zero-width characters, unassigned code points and
// noncharacters (IsDrawnAsPlaceholder, display/characters.h) are drawn as visible placeholders
// in Role::Placeholder, each kind distinctly, so that no byte of a name reaches the terminal raw
// and two names that differ only in such characters look different. A character and the marks
// of its grapheme cluster share one cell (two for a wide one). Paths
// read as on the host, where "/" and "\" both separate: the program's "\" is drawn as "/" (only
// drawn so: the text keeps its "\"), and the platform's private-use stand-in for a backslash
// inside a host name as "\". A wide character that does not fit is not split. Returns the
// number of cells written.
int DrawText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols,
             uint8_t attr = kAttrNone);

// The placeholder DrawText shows for one unit of text (a code point, or with `valid` false a byte
// that is not UTF-8, as utf8::Decode gives them): written to `out`, at most kPlaceholderMax bytes
// and no terminating NUL; 0 when the unit is drawn as a character. A combining mark counts as a
// placeholder here even where DrawText folds it into the letter before it, and the backslash
// stand-in (drawn as "\\") as the private-use character it is. Pure code: no allocation, safe
// in a signal handler.
constexpr size_t kPlaceholderMax = 10;
size_t PlaceholderText(char32_t cp, bool valid, char* out);

// How the desktop draws what divides and names paths, at text[pos]: the one drive's prefix
// "C:" with the separator after it where a path may begin (PathMayBeginAt: the text's start, or
// after a blank, "[" or a line end), drawn as "/" alone; the program's separator "\\" ("/" with
// hostSeparators, else "\\"); the stand-in for a backslash inside a host name ("\\"); the name
// escape with the character it escapes (that character's placeholder); the abbreviation mark
// ("~", a placeholder). Returns the bytes the piece takes, and sets *ch to the character drawn
// or `placeholder` (kPlaceholderMax + 1 bytes) to the placeholder text; 0 when text[pos] is none
// of these. Pure code, safe in a signal handler.
bool PathMayBeginAfter(char before);
bool PathMayBeginAt(std::string_view text, size_t pos);
size_t PathPieceAt(std::string_view text, size_t pos, bool pathMayBegin, bool hostSeparators,
                   char32_t* ch, char* placeholder);

// The number of cells DrawText would use for the whole text.
int TextCells(std::string_view utf8);
// The number of cells DrawEditText would use: as many, but for a drive prefix, which the edit
// field shows.
int EditTextCells(std::string_view utf8);

// The end of the piece of text at `pos` that DrawText draws as one: a character with the marks
// of its cluster, an escaped character of a host name, a byte that is not UTF-8, a drive prefix
// with its separator, or one code point. A cut between two pieces draws each as it is drawn in the
// whole text.
size_t DrawnPieceEnd(std::string_view utf8, size_t pos);

// The mnemonic-aware variant for menu item texts: "~X" draws X underlined; the tilde is not shown.
int DrawMenuText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols);

// The edit field's variant: a name's real characters, where DrawText draws the program's "\" as
// "/" and a drive prefix as nothing. The program's "\" and the stand-in are both drawn as "\" (the
// stand-in is a backslash of the host name; a typed "\" is one the user typed). Everything else as
// DrawText.
int DrawEditText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols);

}  // namespace plat
