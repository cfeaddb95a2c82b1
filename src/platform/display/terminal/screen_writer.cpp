#include "display/terminal/screen_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/clusters.h"
#include "display/utf8.h"

namespace plat::term {

namespace {

// Rewriting this many unchanged cells costs about as much as one cursor move.
constexpr int kMergeGap = 4;

bool IsControl(char32_t ch) { return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0); }

// A cell's fields as one word, its padding left out: two cells are equal exactly when their words
// are, and a row is compared a block of words at a time instead of field by field.
static_assert(sizeof(Cell) == 8 && offsetof(Cell, ch) == 0 && offsetof(Cell, role) == 4 &&
              offsetof(Cell, attr) == 5 && sizeof(Cell::ch) == 4 && sizeof(Cell::role) == 1);
constexpr uint64_t kFieldBits =
    std::endian::native == std::endian::little ? 0x0000FFFFFFFFFFFFull : 0xFFFFFFFFFFFF0000ull;
static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

uint64_t Word(const Cell* c) {
  uint64_t w;
  std::memcpy(&w, c, sizeof w);
  return w;
}

bool Same(const Cell* a, const Cell* b) { return ((Word(a) ^ Word(b)) & kFieldBits) == 0; }

// The first column in [from, to) where the two rows differ, or `to`.
int FirstDifferent(const Cell* a, const Cell* b, int from, int to) {
  constexpr int kBlock = 8;
  int col = from;
  for (; col + kBlock <= to; col += kBlock) {
    uint64_t diff = 0;
    for (int k = 0; k < kBlock; ++k) diff |= Word(a + col + k) ^ Word(b + col + k);
    if ((diff & kFieldBits) != 0) break;
  }
  while (col < to && Same(a + col, b + col)) ++col;
  return col;
}

bool IsWideAt(const Surface& s, int col, int row) {
  return col + 1 < s.cols() && s.at(col, row).ch != 0 && s.at(col + 1, row).ch == 0;
}

}  // namespace

ScreenWriter::ScreenWriter(const TermCaps& caps, ColourMode mode, bool utf8)
    : caps_(caps), mode_(mode), utf8_(utf8) {}

void ScreenWriter::Invalidate() {
  valid_ = false;
  curRow_ = curCol_ = -1;
  styleKnown_ = false;
  cursorShown_ = -1;
}

void ScreenWriter::Redraw(std::string& out) {
  const Surface screen = last_;
  Invalidate();
  Render(screen, out);
}

void ScreenWriter::Render(const Surface& screen, std::string& out) {
  if (screen.cols() != last_.cols() || screen.rows() != last_.rows()) valid_ = false;
  if (!valid_) {
    // Start from a known state: plain attributes and a cleared screen, so that cells the
    // terminal shows but the screen no longer has (after a shrink) go away too.
    out += caps_.reset;
    out += caps_.clearScreen;
    styleKnown_ = false;
    curRow_ = curCol_ = -1;
  }
  if (!valid_) {
    for (int row = 0; row < screen.rows(); ++row) RenderRow(screen, row, out);
    last_ = screen;
  } else {
    // A row the screen does not mark changed holds what the terminal shows: not even compared.
    // RenderRow keeps last_ up to date with the runs it writes.
    for (int row = screen.ChangedFrom(); row < screen.ChangedTo(); ++row) {
      if (screen.RowChanged(row)) RenderRow(screen, row, out);
    }
  }
  PlaceCursor(screen, out);
  valid_ = true;
}

void ScreenWriter::RenderRow(const Surface& screen, int row, std::string& out) {
  const int cols = screen.cols();
  const Cell* now = &screen.at(0, row);
  Cell* shown = valid_ ? &last_.at(0, row) : nullptr;
  int col = 0;
  while (col < cols) {
    if (shown) {
      col = FirstDifferent(now, shown, col, cols);
      if (col == cols) break;
    }
    // A run of changed cells, taking in short unchanged gaps.
    int from = col;
    int to = col + 1;
    for (int gap = 0; to < cols && (!shown || gap < kMergeGap); ++to) {
      if (shown && Same(now + to, shown + to)) {
        ++gap;
      } else {
        gap = 0;
      }
    }
    if (shown) {
      while (to > from + 1 && Same(now + to - 1, shown + to - 1)) --to;
    }
    // Never start on the right half of a wide character, nor end on its left half.
    if (now[from].ch == 0 && from > 0) --from;
    if (to < cols && IsWideAt(screen, to - 1, row)) ++to;
    WriteRun(screen, row, from, to, out);
    // What lies outside the runs the terminal shows already.
    if (shown) std::copy(now + from, now + to, shown + from);
    col = to;
  }
}

void ScreenWriter::WriteRun(const Surface& screen, int row, int from, int to, std::string& out) {
  const int lastRow = screen.rows() - 1;
  const int lastCol = screen.cols() - 1;
  for (int col = from; col < to;) {
    if (row == lastRow && col == lastCol && !caps_.eatNewlineGlitch) break;  // would scroll
    MoveTo(row, col, out);
    SetStyle(CellStyle(screen.at(col, row), mode_), out);
    const int moved = AppendGlyph(screen, col, row, out);
    const bool wide = moved == 2;
    col += wide ? 2 : 1;
    curCol_ += moved;
    // After a wide character or at the right edge the terminal's idea of the cursor may differ
    // from ours (its width table, its pending wrap): address the next cell explicitly.
    if (wide || curCol_ > lastCol) curRow_ = curCol_ = -1;
  }
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
  if (curRow_ == row && curCol_ == col) return;
  out += caps_.cursorTo(row, col);
  curRow_ = row;
  curCol_ = col;
}

void ScreenWriter::SetStyle(const Style& style, std::string& out) {
  if (styleKnown_ && style == style_) return;
  if (!styleKnown_ || style.attr != style_.attr || (style.fg < 0 && style_.fg >= 0) ||
      (style.bg < 0 && style_.bg >= 0)) {
    out += caps_.reset;
    if (style.attr & kAttrBold) out += caps_.bold;
    if (style.attr & kAttrUnderline) out += caps_.underline;
    if (style.attr & kAttrReverse) out += caps_.reverse;
    if (style.attr & kAttrDim) out += caps_.dim;
    if (style.fg >= 0) out += caps_.fg[style.fg];
    if (style.bg >= 0) out += caps_.bg[style.bg];
  } else {
    if (style.fg != style_.fg) out += caps_.fg[style.fg];
    if (style.bg != style_.bg) out += caps_.bg[style.bg];
  }
  style_ = style;
  styleKnown_ = true;
}

int ScreenWriter::AppendGlyph(const Surface& screen, int col, int row, std::string& out) const {
  const char32_t ch = screen.at(col, row).ch;
  if (ch == 0) {  // the right half of a wide character whose left half is gone: a blank
    out += ' ';
    return 1;
  }
  const bool wide = IsWideAt(screen, col, row);
  if (ch < 0x80) {
    out += IsControl(ch) ? '?' : static_cast<char>(ch);
    return 1;
  }
  if (IsClusterCell(ch)) {
    // Either the whole cluster, or its first character's stand-in; the cells stay the same.
    if (utf8_) {
      AppendClusterText(ch, out);
    } else {
      out += AsciiStandIn(ClusterFirstCharacter(ch));
    }
    if (wide && !utf8_) out += ' ';
    return wide ? 2 : 1;
  }
  if (!utf8_) {
    out += AsciiStandIn(ch);
    if (wide) out += ' ';
    return wide ? 2 : 1;
  }
  if (IsControl(ch) || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF) || CellWidth(ch) == 0) {
    out += '?';
    if (wide) out += ' ';
    return wide ? 2 : 1;
  }
  if (!wide && CellWidth(ch) == 2) {  // a wide character with no room for its right half
    out += '?';
    return 1;
  }
  utf8::Append(out, ch);
  return wide ? 2 : 1;
}

void ScreenWriter::PlaceCursor(const Surface& screen, std::string& out) {
  const bool show = screen.Contains(screen.cursorCol, screen.cursorRow);
  if (show) {
    MoveTo(screen.cursorRow, screen.cursorCol, out);
    if (cursorShown_ != 1) out += caps_.showCursor;
    cursorShown_ = 1;
  } else if (cursorShown_ != 0) {
    out += caps_.hideCursor;
    cursorShown_ = 0;
  }
}

}  // namespace plat::term
