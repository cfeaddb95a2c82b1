#include "display/terminal/screen_writer.h"

#include <algorithm>

#include "display/clusters.h"
#include "display/utf8.h"

namespace plat::term {

namespace {

// Rewriting this many unchanged cells costs about as much as one cursor move.
constexpr int kMergeGap = 4;

bool IsControl(char32_t ch) { return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0); }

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
    const size_t cols = static_cast<size_t>(screen.cols());
    for (int row = screen.ChangedFrom(); row < screen.ChangedTo(); ++row) {
      if (!screen.RowChanged(row)) continue;
      RenderRow(screen, row, out);
      std::copy_n(&screen.at(0, row), cols, &last_.at(0, row));
    }
  }
  PlaceCursor(screen, out);
  valid_ = true;
}

void ScreenWriter::RenderRow(const Surface& screen, int row, std::string& out) {
  const int cols = screen.cols();
  int col = 0;
  while (col < cols) {
    if (valid_ && screen.at(col, row) == last_.at(col, row)) {
      ++col;
      continue;
    }
    // A run of changed cells, taking in short unchanged gaps.
    int from = col;
    int to = col + 1;
    for (int gap = 0; to < cols && (!valid_ || gap < kMergeGap); ++to) {
      if (valid_ && screen.at(to, row) == last_.at(to, row)) {
        ++gap;
      } else {
        gap = 0;
      }
    }
    if (valid_) {
      while (to > from + 1 && screen.at(to - 1, row) == last_.at(to - 1, row)) --to;
    }
    // Never start on the right half of a wide character, nor end on its left half.
    if (screen.at(from, row).ch == 0 && from > 0) --from;
    if (to < cols && IsWideAt(screen, to - 1, row)) ++to;
    WriteRun(screen, row, from, to, out);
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
