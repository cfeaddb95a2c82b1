/*
 * Turns the key groups into finished two-column lines for a given width. LayOutHelp first measures
 * the key texts to fix the column widths, then passes headings, keys and descriptions through
 * WrapText, which uses FittingPrefix for a word wider than its column. Nothing is kept between
 * calls, so a new width means a new layout.
 */
#include "controls/help/help_lines.h"

#include <algorithm>

#include "controls/help/help_keys.h"
#include "display/surface.h"

namespace plat::help {
namespace {

// The longest start of `word` that fits in `cols` cells, cut between drawn pieces; at least one
// piece, so that a line always moves on.
size_t FittingPrefix(std::string_view word, int cols) {
  size_t end = DrawnPieceEnd(word, 0);
  while (end < word.size()) {
    const size_t next = DrawnPieceEnd(word, end);
    if (TextCells(word.substr(0, next)) > cols) break;
    end = next;
  }
  return end;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int cols) {
  std::vector<std::string> lines;
  std::string line;
  cols = std::max(cols, 1);
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const size_t blank = text.find(' ', pos);
    std::string_view word =
        text.substr(pos, blank == std::string_view::npos ? text.size() - pos : blank - pos);
    pos += word.size();
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (TextCells(joined) <= cols) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // With cols 4, "abcdefghij" gives the lines "abcd" and "efgh"; "ij" starts the next line,
    // where later words may join it.
    while (TextCells(word) > cols) {
      const size_t cut = FittingPrefix(word, cols);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    line = std::string(word);
  }
  // A text of blanks alone also ends here with one empty line.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

HelpText LayOutHelp(int cols) {
  int widest = 0;
  for (const KeyGroup& g : KeyGroups())
    for (const KeyRow& r : g.rows) widest = std::max(widest, TextCells(r.keys));
  // The left column takes up to two fifths of the window, the right one the rest.
  const int keyCols = std::clamp(std::min(widest, kMaxKeyCols), 1, std::max(1, cols * 2 / 5));
  // At 80 cells the columns are 28 and 50 with a gap of 2; at 40 the two-fifths limit makes them
  // 16 and 22.
  const int doesCols = std::max(1, cols - keyCols - kColumnGap);

  HelpText text;
  text.doesCol = keyCols + kColumnGap;
  std::vector<HelpLine>& lines = text.lines;
  for (const KeyGroup& g : KeyGroups()) {
    if (!lines.empty()) lines.push_back(HelpLine{});
    for (std::string& h : WrapText(g.heading, cols))
      lines.push_back(HelpLine{std::move(h), "", true});
    for (const KeyRow& r : g.rows) {
      std::vector<std::string> keys = WrapText(r.keys, keyCols);
      std::vector<std::string> does = WrapText(r.does, doesCols);
      // The shorter column is filled up with "" so that both can be read by the same index.
      const size_t n = std::max(keys.size(), does.size());
      keys.resize(n);
      does.resize(n);
      for (size_t i = 0; i < n; ++i)
        lines.push_back(HelpLine{std::move(keys[i]), std::move(does[i]), false});
    }
  }
  return text;
}

}  // namespace plat::help
