// Cutting titles to fit their room, with a mark where the cut is (see text_fit.h).
#include "display/text_fit.h"

#include <vector>

namespace plat {
namespace {

// A title as the pieces a cut may fall between, each with the cells DrawText gives it.
struct Piece {
  size_t offset = 0;
  int cells = 0;
};

// Fills `pieces` (kept by the caller between calls: a title is cut at every paint).
void Pieces(std::string_view text, std::vector<Piece>& pieces) {
  pieces.clear();
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    pos = DrawnPieceEnd(text, pos);
    pieces.push_back(Piece{start, TextCells(text.substr(start, pos - start))});
  }
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Whether the text takes no more than maxCols cells for certain without measuring it: printable
// ASCII, one cell a byte (a control character's stand-in takes more, other bytes vary).
bool FitsAsAscii(std::string_view text, int maxCols) {
  if (text.size() > static_cast<size_t>(maxCols)) return false;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

TitleCut CutTitle(std::string_view title, int maxCols) {
  TitleCut cut;
  if (maxCols <= 0) return cut;
  // Printable ASCII is known to fit without measuring it (the usual title, at every paint).
  if (FitsAsAscii(title, maxCols) || TextCells(title) <= maxCols) {
    cut.head = title;
    return cut;
  }
  thread_local std::vector<Piece> pieces;
  Pieces(title, pieces);
  const size_t n = pieces.size();
  // from[i]: the cells of pieces i and after; from[n] = 0.
  thread_local std::vector<int> from;
  from.assign(n + 1, 0);
  for (size_t i = n; i-- > 0;) from[i] = from[i + 1] + pieces[i].cells;
  // The pieces' cells are a guess: a piece is measured alone, and a drive prefix drawn as
  // nothing at a text's start may be drawn where it stands within one. Every choice is checked
  // against the texts as they will be drawn, head and tail each on its own.
  cut.cut = true;
  const int room = maxCols - 1;  // the mark takes one cell
  auto offset = [&](size_t i) { return i < n ? pieces[i].offset : title.size(); };
  auto fits = [&](std::string_view head, std::string_view tail) {
    return TextCells(head) + TextCells(tail) <= room;
  };

  thread_local std::vector<size_t> seps;
  seps.clear();
  // A separator is a piece of its own, or ends the drive prefix drawn as one.
  for (size_t i = 0; i < n; ++i)
    if (IsSeparator(title[offset(i + 1) - 1])) seps.push_back(i);
  if (seps.empty()) {
    // No path: as much of the start as fits.
    size_t i = 0;
    for (int used = 0; i < n && used + pieces[i].cells <= room; ++i) used += pieces[i].cells;
    while (i > 0 && !fits(title.substr(0, offset(i)), {})) --i;
    cut.head = title.substr(0, offset(i));
    return cut;
  }
  // What comes before the path, and the path's last components.
  const int headCells = from[0] - from[seps[0]];
  for (size_t k = 1; k < seps.size(); ++k) {
    const std::string_view head = title.substr(0, offset(seps[0]));
    const std::string_view tail = title.substr(offset(seps[k]));
    if (headCells + from[seps[k]] <= room && fits(head, tail)) {
      cut.head = head;
      cut.tail = tail;
      return cut;
    }
  }
  // The path's last components alone.
  for (size_t k : seps) {
    const std::string_view tail = title.substr(offset(k));
    if (from[k] <= room && fits({}, tail)) {
      cut.tail = tail;
      return cut;
    }
  }
  // As much of the end as fits.
  size_t i = n;
  while (i > 0 && from[i - 1] <= room) --i;
  while (i < n && !fits({}, title.substr(offset(i)))) ++i;
  cut.tail = title.substr(offset(i));
  return cut;
}

int DrawTitle(Surface& s, int col, int row, std::string_view title, Role role, int maxCols,
              uint8_t attr) {
  const TitleCut cut = CutTitle(title, maxCols);
  int used = DrawText(s, col, row, cut.head, role, maxCols, attr);
  if (!cut.cut) return used;
  s.Put(col + used, row, kCutMark, Role::Placeholder, attr);
  ++used;
  return used + DrawText(s, col + used, row, cut.tail, role, maxCols - used, attr);
}

int DrawStartKept(Surface& s, int col, int row, std::string_view text, Role role, int maxCols,
                  uint8_t attr) {
  if (maxCols <= 0) return 0;
  if (TextCells(text) <= maxCols) return DrawText(s, col, row, text, role, maxCols, attr);
  // The pieces that fit before the mark, measured one by one: only the shown start is read.
  size_t end = 0;
  for (int used = 0; end < text.size();) {
    const size_t next = DrawnPieceEnd(text, end);
    const int cells = TextCells(text.substr(end, next - end));
    if (used + cells > maxCols - 1) break;
    used += cells;
    end = next;
  }
  const int used = DrawText(s, col, row, text.substr(0, end), role, maxCols - 1, attr);
  s.Put(col + used, row, kCutMark, Role::Placeholder, attr);
  return used + 1;
}

}  // namespace plat
