/*
 * Replays terminal output onto a grid of cells so that tests can look at the resulting screen.
 * Apply walks the bytes, hands each CSI sequence to Csi and each decoded character to Put, and
 * counts stray control bytes as leaks. Csi moves the cursor, clears, tracks private modes or
 * passes colours and attributes to Sgr. Sgr changes the current style, which Put stamps on the
 * cells it writes, so style, cursor and modes carry over from one Apply call to the next.
 */
#include "vt_model.h"

#include <charconv>

#include "display/clusters.h"
#include "display/surface.h"
#include "display/utf8.h"

namespace term_test {

namespace {

// An empty or unreadable field counts as 0, since from_chars then leaves v alone: "" gives {0} and
// "1;;4" gives {1, 0, 4}. That is how a bare ESC [ m resets the style.
std::vector<int> Numbers(std::string_view s) {
  std::vector<int> out;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t end = s.find(';', pos);
    if (end == std::string_view::npos) end = s.size();
    int v = 0;
    std::from_chars(s.data() + pos, s.data() + end, v);
    out.push_back(v);
    pos = end + 1;
  }
  return out;
}

}  // namespace

VtModel::VtModel(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)) {}

std::string VtModel::RowText(int row) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) {
    if (at(c, row).ch != 0) plat::utf8::Append(s, at(c, row).ch);
  }
  return s;
}

void VtModel::Apply(std::string_view b) {
  size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) {
      if (i + 1 < b.size() && b[i + 1] == '[') {
        size_t j = i + 2;
        while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7e)) ++j;
        // No partial sequence is kept between calls, so a CSI sequence has to arrive whole within
        // one call.
        if (j >= b.size()) return;
        Csi(b.substr(i + 2, j - i - 2), b[j]);
        i = j + 1;
      } else if (i + 1 < b.size() && (b[i + 1] == '(')) {
        i += 3;
      } else {
        i += 2;  // ESC = and ESC >
      }
      continue;
    }
    // The bell; NUL, the pad character, which terminals ignore; SO and SI pick a character set.
    if (c == 0x07 || c == 0x00 || c == 0x0e || c == 0x0f) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      ++leaks_;
      ++i;
      continue;
    }
    const plat::utf8::Unit u = plat::utf8::Decode(b, i);
    if (!u.valid || (u.cp >= 0x80 && u.cp < 0xa0)) ++leaks_;
    Put(u.cp);
    i += u.len;
  }
}

void VtModel::Put(char32_t ch) {
  // Nothing wraps or scrolls: text past the right or bottom edge is dropped.
  if (cursorRow >= rows_) return;
  // A combining mark joins the character before it, as a terminal draws it: the cell then
  // holds the cluster, as the display keeps one.
  if (ch >= 0x300 && plat::CellWidth(ch) == 0 && cursorCol > 0 && cursorCol <= cols_) {
    int at = cursorCol - 1;
    // After a wide character at column 4 the cursor is at 6; column 5 holds 0, so the mark joins
    // column 4.
    if (at > 0 && cells_[cursorRow * cols_ + at].ch == 0) --at;
    VtCell& base = cells_[cursorRow * cols_ + at];
    std::string text;
    if (plat::IsClusterCell(base.ch)) {
      plat::AppendClusterText(base.ch, text);
    } else {
      plat::utf8::Append(text, base.ch);
    }
    plat::utf8::Append(text, ch);
    base.ch = plat::ClusterCell(text, plat::CellWidth(base.ch) == 2 ? 2 : 1);
    return;
  }
  if (cursorCol >= cols_) return;
  const int w = plat::CellWidth(ch) == 2 ? 2 : 1;
  VtCell& cell = cells_[cursorRow * cols_ + cursorCol];
  cell.ch = ch;
  cell.style = style_;
  if (w == 2 && cursorCol + 1 < cols_) {
    cells_[cursorRow * cols_ + cursorCol + 1] = VtCell{0, style_};
  }
  cursorCol += w;
}

void VtModel::Csi(std::string_view params, char final) {
  if (!params.empty() && params[0] == '?') {
    for (int n : Numbers(params.substr(1))) {
      const std::string mode = "?" + std::to_string(n);
      if (final == 'h') modesOn.insert(mode);
      if (final == 'l') modesOn.erase(mode);
    }
    return;
  }
  const std::vector<int> n = Numbers(params);
  switch (final) {
    case 'H':
      // Positions arrive counted from 1, and a missing or zero one means 1: "5;10" gives row 4,
      // column 9.
      cursorRow = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
      cursorCol = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
      break;
    case 'J':
      for (VtCell& c : cells_) c = VtCell{};
      break;
    case 'm':
      Sgr(params);
      break;
    default:
      break;
  }
}

void VtModel::Sgr(std::string_view params) {
  const std::vector<int> n = Numbers(params);
  for (size_t i = 0; i < n.size(); ++i) {
    const int v = n[i];
    if (v == 0) {
      style_ = {};
    } else if (v == 1) {
      style_.attr |= plat::kAttrBold;
    } else if (v == 2) {
      style_.attr |= plat::term::kAttrDim;
    } else if (v == 4) {
      style_.attr |= plat::kAttrUnderline;
    } else if (v == 7) {
      style_.attr |= plat::kAttrReverse;
    } else if (v >= 30 && v <= 37) {
      style_.fg = static_cast<int16_t>(v - 30);
    } else if (v >= 40 && v <= 47) {
      style_.bg = static_cast<int16_t>(v - 40);
    } else if ((v == 38 || v == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      (v == 38 ? style_.fg : style_.bg) = static_cast<int16_t>(n[i + 2]);
      // Skips the 5 and the colour index; otherwise the 1 in "38;5;1" would also turn on bold.
      i += 2;
    }
  }
}

}  // namespace term_test
