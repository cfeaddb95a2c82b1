// What the desktop shows and sounds, as values: the screen's cells, a rectangle of cells and the
// sounds a headless display records. The platform produces them; the test desktop hands them to
// tests, which see these values and pmapi.h, never the platform's internals.
//
// A cell holds one character (or the right half of a wide one), a colour role and attributes.
// Roles, not raw colours: the terminal driver maps each role to 256 colours, 8 colours or
// monochrome attributes so that everything stays readable in each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pmapi.h"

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
  Hint,     // the hint row at the bottom of the screen: a label, a note, the row's blanks
  HintKey,  // a key's name in the hint row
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

  // Which rows changed since whoever reads them last cleared them: the compositor, for a window's
  // surface; the terminal's screen writer, for the composed screen. A new or resized surface has
  // every row changed; Put, Fill and FillRect mark the rows they write. A write through at() marks
  // nothing: whoever writes so marks the row (a window's paint is compared whole, PaintScope).
  bool RowChanged(int row) const { return row >= 0 && row < rows_ && changed_[row] != 0; }
  // Every changed row lies in [ChangedFrom(), ChangedTo()); empty when none changed.
  int ChangedFrom() const { return changedFrom_; }
  int ChangedTo() const { return changedTo_; }
  void MarkRowChanged(int row) {
    if (row < 0 || row >= rows_ || changed_[row]) return;
    changed_[row] = 1;
    if (changedFrom_ >= changedTo_) {
      changedFrom_ = row;
      changedTo_ = row + 1;
    } else {
      changedFrom_ = std::min(changedFrom_, row);
      changedTo_ = std::max(changedTo_, row + 1);
    }
  }
  void MarkAllRowsChanged();
  // Marks the rows whose cells differ from `before` (all of them when its size differs).
  void MarkRowsChangedFrom(const Surface& before);
  // After a repaint of a surface that was `before`: the rows marked are those `before` had marked
  // and those whose cells differ from it, whatever the repaint wrote over with the same cells.
  void MarkRepaintedFrom(const Surface& before);
  // Rows [from, to) of this surface, cells and marks, as a surface of those rows alone.
  Surface RowsCopy(int from, int to) const;
  // As MarkRepaintedFrom after a repaint that wrote only the rows `before` holds, taken by
  // RowsCopy from row `from`: the other rows keep their marks (all rows are marked when the
  // width or height no longer allows those rows).
  void MarkRowsRepaintedFrom(const Surface& before, int from);
  // Takes a row's mark away (one found to hold what it held).
  void UnmarkRow(int row) {
    if (row >= 0 && row < rows_) changed_[row] = 0;
  }
  void ClearChangedRows();

 private:
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<uint8_t> changed_;  // one per row: 1 when changed
  int changedFrom_ = 0;
  int changedTo_ = 0;
};

// A rectangle of screen cells.
struct CellRect {
  int col = 0;
  int row = 0;  // row 0 at the top of the screen
  int cols = 0;
  int rows = 0;
  bool Contains(int c, int r) const {
    return c >= col && r >= row && c < col + cols && r < row + rows;
  }
  bool operator==(const CellRect&) const = default;
};

// A sound a headless display was asked to make.
struct SoundRecord {
  enum class Kind { Beep, Alarm } kind;
  ULONG a;  // Beep: frequency in Hz; Alarm: the WA_ type
  ULONG b;  // Beep: duration in ms; Alarm: 0
};

}  // namespace plat
