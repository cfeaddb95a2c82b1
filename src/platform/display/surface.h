// Cell surfaces: what every window draws into and what the compositor combines into the screen.
// A cell holds one character (or the right half of a wide one), a colour role and attributes.
// Roles, not raw colours: the terminal driver maps each role to 256 colours, 8 colours or
// monochrome attributes so that everything stays readable in each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/guarded.h"

namespace plat {

enum class Role : uint8_t {
  Desktop,         // the empty desktop behind all windows
  Window,          // ordinary window background and text
  Border,          // frame border, inactive
  BorderActive,    // frame border of the active frame
  Title,           // title bar, inactive
  TitleActive,     // title bar of the active frame
  TitleButton,     // system-menu and min/max buttons
  Selected,        // selected record
  Cursor,          // cursored record (keyboard position)
  SelectedCursor,  // selected and cursored
  Source,          // source emphasis frame
  Heading,         // column headings, container title
  Separator,       // separator lines, split bar
  Menu,            // menu background and text
  MenuHilite,      // the highlighted menu item
  MenuDisabled,
  Dialog,  // message box
  Button,  // push button
  ButtonFocus,
  Edit,         // edit field
  Placeholder,  // a visible stand-in for a byte or character that must not reach the terminal
  IconDir,
  IconExe,
  IconLink,
  IconFile,
  IconUnknown,
  Count
};

// Attribute bits of a cell.
enum : uint8_t { kAttrNone = 0, kAttrBold = 1, kAttrUnderline = 2, kAttrReverse = 4 };

struct Cell {
  char32_t ch = U' ';  // 0 marks the right half of a wide character
  Role role = Role::Window;
  uint8_t attr = kAttrNone;
  bool operator==(const Cell&) const = default;
};

class Surface {
 public:
  Surface() = default;
  Surface(int cols, int rows, Cell fill = Cell{});

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  void Resize(int cols, int rows, Cell fill = Cell{});
  void Fill(Cell c);
  void FillRect(int col, int row, int cols, int rows, Cell c);

  Cell& at(int col, int row) { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  const Cell& at(int col, int row) const { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  bool Contains(int col, int row) const {
    return col >= 0 && row >= 0 && col < cols_ && row < rows_;
  }
  // Sets one cell; off-surface writes are ignored. A wide character also writes its right half.
  void Put(int col, int row, char32_t ch, Role role, uint8_t attr = kAttrNone);

  // The text cursor (edit field); -1 when hidden.
  int cursorCol = -1;
  int cursorRow = -1;

  // The surface as text, one line per row, wide characters once, trailing blanks kept.
  std::string ToText() const;

 private:
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

// A window's surface with the lock that guards it: the window's own thread paints under the
// lock, the compositor copies under it.
using SurfaceBox = Guarded<Surface>;

// Width in cells of a code point as the screen shows it: 0 (combining), 1 or 2.
int CellWidth(char32_t ch);

// Draws a file name or title at (col, row), at most maxCols cells. This is the one way text of
// outside origin reaches a surface: control characters (C0, DEL, C1), escape sequences, invalid
// UTF-8, bidirectional overrides and invisible zero-width characters are drawn as visible
// placeholders in Role::Placeholder, each kind distinctly, so that no byte of a name reaches the
// terminal raw and two names that differ only in invisible characters look different. Paths
// read as on the host, where "/" and "\" both separate: the program's "\" is drawn as "/" (only
// drawn so: the text keeps its "\"), and the platform's private-use stand-in for a backslash
// inside a host name as "\". A wide character that does not fit is not split. Returns the
// number of cells written.
int DrawText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols,
             uint8_t attr = kAttrNone);

// The number of cells DrawText would use for the whole text (DrawEditText uses as many).
int TextCells(std::string_view utf8);

// The mnemonic-aware variant for menu item texts: "~X" draws X underlined; the tilde is not shown.
int DrawMenuText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols);

// The edit field's variant: a name's real characters, where DrawText draws the program's "\" as
// "/". The program's "\" and the stand-in are both drawn as "\" (the stand-in is a backslash of
// the host name; a typed "\" is one the user typed). Everything else as DrawText.
int DrawEditText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols);

}  // namespace plat
