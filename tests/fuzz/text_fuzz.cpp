// The display's safe text on arbitrary bytes: measuring, drawing in a given room, and cutting
// titles to fit.
//
// The input's first three bytes choose the room (maxCols, -2 to 200), the surface's width (0 to
// 220) and where on it the text starts (a little left of it to a little past its end); the rest
// is the text. Checked:
//   - DrawText, DrawMenuText and DrawEditText write at most maxCols cells; DrawText and
//     DrawEditText write the whole text (TextCells, EditTextCells) when it fits, and leave every
//     cell after those they report untouched;
//   - no cell written holds a character that could reach the terminal raw or hide: C0, DEL, C1,
//     a surrogate, a bidirectional control, an invisible character (placeholders draw them),
//     neither alone nor in a cluster the cell stands for;
//   - CutTitle gives a head that starts the title and a tail that ends it, not overlapping; a
//     title that fits is all head; a cut one's head, mark and tail fit in maxCols; DrawTitle
//     writes at most maxCols cells.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "display/clusters.h"
#include "display/surface.h"
#include "display/text_fit.h"
#include "display/utf8.h"
#include "fuzz_check.h"

namespace {

using plat::Cell;
using plat::Role;
using plat::Surface;

const Cell kUntouched{U'#', Role::Desktop, plat::kAttrNone};

// Characters no surface cell may hold, alone or in a cluster: they would act on the terminal,
// or show nothing.
bool IsUnsafe(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || !fuzz::IsScalar(ch) ||
         (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
         (ch >= 0x2066 && ch <= 0x2069) || ch == 0xFEFF;
}

// A cell holding a cluster's code is checked by the characters of the cluster's text.
void CheckCell(char32_t ch) {
  if (!plat::IsClusterCell(ch)) {
    FUZZ_CHECK(!IsUnsafe(ch));
    return;
  }
  std::string text;
  plat::AppendClusterText(ch, text);
  FUZZ_CHECK(!text.empty() && plat::utf8::IsValid(text));
  for (size_t pos = 0; pos < text.size(); pos = plat::utf8::Next(text, pos)) {
    FUZZ_CHECK(!IsUnsafe(plat::utf8::Decode(text, pos).cp));
  }
}

void CheckCells(const Surface& s) {
  for (int col = 0; col < s.cols(); ++col) {
    const Cell& c = s.at(col, 0);
    if (c == kUntouched || c.ch == 0) continue;  // 0: the right half of a wide character
    CheckCell(c.ch);
  }
}

// Draws `text` with `draw` on a fresh surface and checks the cells it wrote.
template <class Draw>
int DrawOn(int width, int col, int maxCols, Draw&& draw) {
  Surface s(width, 1, kUntouched);
  const int used = draw(s, col, maxCols);
  FUZZ_CHECK(used >= 0 && used <= std::max(maxCols, 0));
  CheckCells(s);
  for (int x = std::max(col + used, 0); x < width; ++x) FUZZ_CHECK(s.at(x, 0) == kUntouched);
  return used;
}

void CheckCut(std::string_view title, int maxCols) {
  const plat::TitleCut cut = plat::CutTitle(title, maxCols);
  FUZZ_CHECK(cut.head.empty() || cut.head.data() == title.data());
  FUZZ_CHECK(cut.tail.empty() || cut.tail.data() + cut.tail.size() == title.data() + title.size());
  FUZZ_CHECK(cut.head.size() + cut.tail.size() <= title.size());
  if (!cut.cut) {
    FUZZ_CHECK(maxCols <= 0 || (cut.head == title && plat::TextCells(title) <= maxCols));
  } else {
    FUZZ_CHECK(cut.head.size() + cut.tail.size() < title.size());
    FUZZ_CHECK(plat::TextCells(cut.head) + 1 + plat::TextCells(cut.tail) <= maxCols);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int maxCols = in.Range(-2, 200);
  const int width = in.Range(0, 220);
  const int col = in.Range(-8, std::min(width + 2, 200));
  const std::string_view text = in.Rest();

  const int cells = plat::TextCells(text);
  const int editCells = plat::EditTextCells(text);
  FUZZ_CHECK(cells >= 0 && editCells >= 0);
  // The cells DrawText has for the text: maxCols, and no more than the surface has right of col.
  int room = std::max(maxCols, 0);
  if (col >= 0) room = std::min(room, std::max(width - col, 0));
  const int drawn = DrawOn(width, col, maxCols, [&](Surface& s, int c, int m) {
    return plat::DrawText(s, c, 0, text, Role::Window, m);
  });
  const int edited = DrawOn(width, col, maxCols, [&](Surface& s, int c, int m) {
    return plat::DrawEditText(s, c, 0, text, Role::Edit, m);
  });
  for (auto [used, whole] : {std::pair{drawn, cells}, {edited, editCells}}) {
    FUZZ_CHECK(used <= whole);
    if (whole <= room) FUZZ_CHECK(used == whole);
  }
  DrawOn(width, col, maxCols, [&](Surface& s, int c, int m) {
    return plat::DrawMenuText(s, c, 0, text, Role::Menu, m);
  });
  DrawOn(width, col, maxCols,
         [&](Surface& s, int c, int m) { return plat::DrawTitle(s, c, 0, text, Role::Title, m); });
  CheckCut(text, maxCols);
  return 0;
}
