// Cell surfaces. Every surface keeps one invariant that the compositor and the drivers rely on:
// a cell holding 0 (the right half of a wide character) always follows the wide character it
// belongs to. Writes that would break a wide character in two blank the orphaned half instead.
#include "display/surface.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "display/clusters.h"
#include "display/utf8.h"

namespace plat {

namespace {

// CellWidth without the call for the characters almost every cell holds.
int WidthOf(char32_t ch) { return ch < 0x300 ? 1 : CellWidth(ch); }

// Fills n cells with c: one cell written, then the filled part copied onto the rest in doubling
// blocks, which goes at memory speed where a cell-by-cell loop of this 8-byte struct does not.
void FillCells(Cell* p, size_t n, Cell c) {
  static_assert(std::is_trivially_copyable_v<Cell>);
  if (n == 0) return;
  p[0] = c;
  for (size_t done = 1; done < n;) {
    const size_t k = std::min(done, n - done);
    std::memcpy(p + done, p, k * sizeof(Cell));
    done += k;
  }
}

// Blanks the half of a wide character that a write at (col, row) is about to orphan.
void UnpairAt(Surface& s, int col, int row) {
  if (!s.Contains(col, row)) return;
  Cell& c = s.at(col, row);
  if (c.ch == 0 && col > 0) {
    s.at(col - 1, row).ch = U' ';  // its left half loses its right half
  }
  if (c.ch != 0 && WidthOf(c.ch) == 2 && col + 1 < s.cols() && s.at(col + 1, row).ch == 0) {
    s.at(col + 1, row).ch = U' ';  // its right half loses its left half
  }
}

}  // namespace

Surface::Surface(int cols, int rows, Cell fill) { Resize(cols, rows, fill); }

void Surface::Resize(int cols, int rows, Cell fill) {
  cols = std::max(cols, 0);
  rows = std::max(rows, 0);
  if (cols == cols_ && rows == rows_) return;
  // Keep what still fits, so that a window that grows shows its old picture until it repaints.
  std::vector<Cell> next(static_cast<size_t>(cols) * rows, fill);
  const int keepCols = std::min(cols, cols_);
  const int keepRows = std::min(rows, rows_);
  for (int r = 0; r < keepRows; ++r) {
    std::copy_n(cells_.begin() + static_cast<ptrdiff_t>(r) * cols_, keepCols,
                next.begin() + static_cast<ptrdiff_t>(r) * cols);
    // A wide character cut by the new right edge becomes a blank.
    if (keepCols > 0 && keepCols < cols_) {
      Cell& last = next[static_cast<size_t>(r) * cols + keepCols - 1];
      if (last.ch != 0 && CellWidth(last.ch) == 2) last.ch = U' ';
    }
  }
  cols_ = cols;
  rows_ = rows;
  cells_ = std::move(next);
  if (!Contains(cursorCol, cursorRow)) cursorCol = cursorRow = -1;
  MarkAllRowsChanged();
}

void Surface::MarkAllRowsChanged() {
  changed_.assign(static_cast<size_t>(rows_), 1);
  changedFrom_ = 0;
  changedTo_ = rows_;
}

void Surface::MarkRowsChangedFrom(const Surface& before) {
  if (before.cols_ != cols_ || before.rows_ != rows_) {
    MarkAllRowsChanged();
    return;
  }
  for (int r = 0; r < rows_; ++r) {
    if (changed_[r]) continue;
    // Compared cell by cell, not as bytes: a Cell's padding may differ where its fields do not.
    const Cell* now = &at(0, r);
    if (!std::equal(now, now + cols_, &before.at(0, r))) MarkRowChanged(r);
  }
}

void Surface::MarkRepaintedFrom(const Surface& before) {
  if (before.cols_ != cols_ || before.rows_ != rows_) {
    MarkAllRowsChanged();
    return;
  }
  ClearChangedRows();
  for (int r = before.changedFrom_; r < before.changedTo_; ++r) {
    if (before.changed_[r]) MarkRowChanged(r);
  }
  MarkRowsChangedFrom(before);
}

Surface Surface::RowsCopy(int from, int to) const {
  from = std::clamp(from, 0, rows_);
  to = std::clamp(to, from, rows_);
  Surface part;
  part.cols_ = cols_;
  part.rows_ = to - from;
  part.cells_.assign(cells_.begin() + static_cast<ptrdiff_t>(from) * cols_,
                     cells_.begin() + static_cast<ptrdiff_t>(to) * cols_);
  part.changed_.assign(changed_.begin() + from, changed_.begin() + to);
  part.changedFrom_ = 0;
  part.changedTo_ = part.rows_;
  return part;
}

void Surface::MarkRowsRepaintedFrom(const Surface& before, int from) {
  if (before.cols_ != cols_ || from < 0 || from + before.rows_ > rows_) {
    MarkAllRowsChanged();
    return;
  }
  for (int i = 0; i < before.rows_; ++i) {
    const int r = from + i;
    UnmarkRow(r);
    const Cell* now = &at(0, r);
    if (before.changed_[i] || !std::equal(now, now + cols_, &before.at(0, i))) MarkRowChanged(r);
  }
}

void Surface::ClearChangedRows() {
  if (changedFrom_ < changedTo_) {
    std::fill(changed_.begin() + changedFrom_, changed_.begin() + changedTo_, uint8_t{0});
  }
  changedFrom_ = changedTo_ = 0;
}

void Surface::Fill(Cell c) {
  if (c.ch == 0 || WidthOf(c.ch) != 1) c.ch = U' ';
  FillCells(cells_.data(), cells_.size(), c);
  MarkAllRowsChanged();
}

void Surface::FillRect(int col, int row, int cols, int rows, Cell c) {
  if (c.ch == 0 || WidthOf(c.ch) != 1) c.ch = U' ';
  const int c0 = std::max(col, 0);
  const int r0 = std::max(row, 0);
  const int c1 = std::min(col + cols, cols_);
  const int r1 = std::min(row + rows, rows_);
  if (c0 >= c1 || r0 >= r1) return;
  for (int r = r0; r < r1; ++r) {
    UnpairAt(*this, c0, r);
    UnpairAt(*this, c1 - 1, r);
    FillCells(&at(c0, r), static_cast<size_t>(c1 - c0), c);
    MarkRowChanged(r);
  }
}

void Surface::Put(int col, int row, char32_t ch, Role role, uint8_t attr) {
  if (!Contains(col, row)) return;
  // Last line of defence: a control character never reaches a cell (text goes through
  // DrawText, which shows them as placeholders; this catches a control's own mistakes).
  if ((ch != 0 && ch < 0x20) || (ch >= 0x7F && ch < 0xA0)) ch = U'?';
  const int width = ch == 0 ? 1 : WidthOf(ch);
  if (width == 0 || ch == 0) ch = U' ';  // nothing zero-width ever occupies a cell
  UnpairAt(*this, col, row);
  MarkRowChanged(row);
  if (width == 2) {
    if (col + 1 >= cols_) {
      at(col, row) = Cell{U' ', role, attr};  // no room for the right half
      return;
    }
    UnpairAt(*this, col + 1, row);
    at(col, row) = Cell{ch, role, attr};
    at(col + 1, row) = Cell{0, role, attr};
    return;
  }
  at(col, row) = Cell{ch, role, attr};
}

std::string Surface::ToText() const {
  std::string out;
  out.reserve(static_cast<size_t>(cols_ + 1) * rows_);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const char32_t ch = at(c, r).ch;
      if (IsClusterCell(ch)) {
        AppendClusterText(ch, out);
      } else if (ch != 0) {
        utf8::Append(out, ch);
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace plat
