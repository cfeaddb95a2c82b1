// The screen diff, checked by replaying what it writes on a model terminal: the terminal must end
// up showing exactly the composed screen, with few bytes for small changes and never a raw
// control byte.
#include "display/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "display/clusters.h"
#include "display/compositor.h"
#include "vt_model.h"

namespace {

using plat::Cell;
using plat::kAttrNone;
using plat::Role;
using plat::Surface;
using plat::term::ColourMode;
using plat::term::ScreenWriter;
using plat::term::TermCaps;
using plat::term::XtermCaps;

class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUpWriter(ColourMode mode, bool utf8, int colours = 256) {
    caps_ = XtermCaps(colours);
    writer_.emplace(caps_, mode, utf8);
    mode_ = mode;
  }
  // Renders and applies; returns the bytes written.
  std::string Show(const Surface& s) {
    std::string out;
    writer_->Render(s, out);
    vt_.Apply(out);
    return out;
  }
  // Every cell of the model shows what the surface holds, in the right style.
  void ExpectShows(const Surface& s) {
    for (int r = 0; r < s.rows(); ++r) {
      for (int c = 0; c < s.cols(); ++c) {
        const Cell& want = s.at(c, r);
        ASSERT_EQ(vt_.at(c, r).ch, want.ch) << "cell " << c << "," << r;
        if (want.ch != 0) {
          ASSERT_EQ(vt_.at(c, r).style, plat::term::CellStyle(want, mode_)) << c << "," << r;
        }
      }
    }
  }

  TermCaps caps_;
  std::optional<ScreenWriter> writer_;
  ColourMode mode_ = ColourMode::Full256;
  term_test::VtModel vt_{40, 12};
};

TEST_F(ScreenWriterTest, RandomChangesEndUpOnTheTerminalExactly) {
  // Frames of random edits (text, roles, attributes, wide characters, cursor) in every colour
  // mode: after each frame the terminal shows the frame.
  const std::u32string glyphs = U"ab \u2500\u2502\u4e2d\u00e9x\U0001F600";
  for (ColourMode mode : {ColourMode::Full256, ColourMode::Eight, ColourMode::Mono}) {
    SCOPED_TRACE(static_cast<int>(mode));
    vt_ = term_test::VtModel(40, 12);
    SetUpWriter(mode, true);
    std::mt19937 rng(7);
    Surface s(40, 12);
    for (int frame = 0; frame < 60; ++frame) {
      const int edits = frame % 5 == 0 ? 200 : 6;
      for (int e = 0; e < edits; ++e) {
        const int col = static_cast<int>(rng() % 40);
        const int row = static_cast<int>(rng() % 12);
        const auto role = static_cast<Role>(rng() % static_cast<unsigned>(Role::Count));
        s.Put(col, row, glyphs[rng() % glyphs.size()], role, static_cast<uint8_t>(rng() % 8));
      }
      s.cursorCol = frame % 3 == 0 ? -1 : static_cast<int>(rng() % 40);
      s.cursorRow = static_cast<int>(rng() % 12);
      Show(s);
      ASSERT_NO_FATAL_FAILURE(ExpectShows(s)) << "frame " << frame;
      EXPECT_EQ(vt_.leaks(), 0);
      if (s.cursorCol >= 0) {
        EXPECT_EQ(vt_.cursorCol, s.cursorCol);
        EXPECT_EQ(vt_.cursorRow, s.cursorRow);
      }
    }
  }
}

TEST_F(ScreenWriterTest, NothingChangedWritesNothingAndOneLineCostsAboutTheLine) {
  vt_ = term_test::VtModel(200, 60);
  SetUpWriter(ColourMode::Full256, true);
  Surface s(200, 60, Cell{U'.', Role::Window, 0});
  const std::string full = Show(s);
  EXPECT_GT(full.size(), 12000u);
  EXPECT_EQ(Show(s), "");
  // One record's line changes: about its 30 characters plus a cursor move and a colour.
  plat::DrawText(s, 10, 20, "report-2026-final.txt", Role::Selected, 30);
  const std::string line = Show(s);
  EXPECT_LT(line.size(), 80u) << line.size();
  ExpectShows(s);
}

TEST_F(ScreenWriterTest, ResizeOrInvalidateWritesTheWholeScreenAgain) {
  SetUpWriter(ColourMode::Eight, true, 8);
  Surface s(40, 12, Cell{U'x', Role::Window, 0});
  Show(s);
  writer_->Invalidate();
  vt_ = term_test::VtModel(40, 12);  // the terminal lost its content
  Show(s);
  ExpectShows(s);
  Surface smaller(30, 10, Cell{U'y', Role::Desktop, 0});
  vt_ = term_test::VtModel(40, 12);
  Show(smaller);
  ExpectShows(smaller);
  EXPECT_EQ(vt_.at(35, 11).ch, U' ') << "the part outside the new size is cleared";
}

TEST_F(ScreenWriterTest, ControlCharactersNeverReachTheTerminal) {
  SetUpWriter(ColourMode::Full256, true);
  Surface s(40, 12);
  const char32_t hostile[] = {0x1b, 0x07, 0x01,   0x7f,     0x9b,  0x85,
                              0x0d, 0x0a, 0xD800, 0x110000, 0x0301};
  int col = 0;
  for (char32_t ch : hostile) s.at(col++, 0) = Cell{ch, Role::Window, 0};
  // And a file name with an escape sequence, drawn the way every name is drawn.
  plat::DrawText(s, 0, 1, "evil\x1b]0;pwned\x07\x1b[2J", Role::Window, 40);
  const std::string out = Show(s);
  EXPECT_EQ(vt_.leaks(), 0);
  EXPECT_EQ(vt_.RowText(0).substr(0, 11), "???????????");
  EXPECT_EQ(vt_.RowText(1).substr(0, 4), "evil");
  EXPECT_EQ(out.find("]0;pwned\x07"), std::string::npos);
}

TEST_F(ScreenWriterTest, AsciiLocaleGetsStandInsOfTheSameWidth) {
  SetUpWriter(ColourMode::Mono, false);
  Surface s(40, 12);
  s.Put(0, 0, U'\u250C', Role::Border);
  s.Put(1, 0, U'\u2500', Role::Border);
  s.Put(2, 0, U'\u2510', Role::Border);
  s.Put(0, 1, U'\u2502', Role::Border);
  s.Put(1, 1, U'\u4e2d', Role::Window);  // wide: two cells
  s.Put(3, 1, U'\u00e9', Role::Window);
  s.Put(4, 1, U'z', Role::Window);
  const std::string out = Show(s);
  for (unsigned char c : out) {
    if (c >= 0x80) FAIL() << "non-ASCII byte written in an ASCII locale";
  }
  EXPECT_EQ(vt_.RowText(0).substr(0, 3), "+-+");
  EXPECT_EQ(vt_.RowText(1).substr(0, 5), "|? ?z") << "the wide character keeps both cells";
}

TEST_F(ScreenWriterTest, ClustersAreWrittenWholeOrAsTheirFirstCharactersStandIn) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    SetUpWriter(ColourMode::Mono, utf8);
    vt_ = term_test::VtModel{40, 12};
    Surface s(40, 12);
    const char32_t thai = plat::ClusterCell("\u0e01\u0e48", 1);
    const char32_t wide = plat::ClusterCell("\u65e5\u0301", 2);
    s.Put(0, 0, thai, Role::Window);
    s.Put(1, 0, wide, Role::Window);
    s.Put(3, 0, U'z', Role::Window);
    const std::string out = Show(s);
    EXPECT_EQ(vt_.leaks(), 0);
    if (utf8) {
      ExpectShows(s);
    } else {
      EXPECT_EQ(vt_.RowText(0).substr(0, 4), "?? z") << "each cluster keeps its cells";
    }
  }
}

TEST_F(ScreenWriterTest, WideCharacterChangesRewriteBothHalves) {
  SetUpWriter(ColourMode::Full256, true);
  Surface s(40, 12);
  s.Put(5, 3, U'\u4e2d', Role::Window);
  Show(s);
  // Replace only the right half's neighbour and then the character by a narrow one: the
  // terminal must not keep half of the wide one.
  s.Put(5, 3, U'a', Role::Window);
  Show(s);
  ExpectShows(s);
  s.Put(6, 3, U'\u6587', Role::Selected);
  Show(s);
  ExpectShows(s);
}

TEST_F(ScreenWriterTest, OneFieldOfOneCellChangedAnywhereInARowIsWrittenAndPaddingIsNot) {
  // The row is compared blocks of cells at a time: a change in any field, at the start, at the
  // edges of a block and at the end of the row, is found and written alone; cells that differ
  // only in their padding bytes are equal.
  struct Case {
    const char* what;
    int col;
    Cell cell;
  };
  const Cell base{U'.', Role::Window, kAttrNone};
  const std::vector<Case> cases = {
      {"character, first cell", 0, Cell{U'x', Role::Window, kAttrNone}},
      {"role, last cell of a block", 7, Cell{U'.', Role::Selected, kAttrNone}},
      {"attribute, first cell of a block", 8, Cell{U'.', Role::Window, plat::kAttrBold}},
      {"character, middle", 101, Cell{U'\u00e9', Role::Window, kAttrNone}},
      {"role, last cell", 197, Cell{U'.', Role::Heading, kAttrNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vt_ = term_test::VtModel(198, 4);
    SetUpWriter(ColourMode::Full256, true);
    Surface s(198, 4, base);
    Show(s);
    s.at(c.col, 2) = c.cell;
    s.MarkRowChanged(2);
    const std::string out = Show(s);
    ExpectShows(s);
    EXPECT_LT(out.size(), 64u) << "only the one cell is written, not its row";
  }
  SetUpWriter(ColourMode::Full256, true);
  Surface s(198, 4, base);
  Show(s);
  for (int col = 0; col < s.cols(); ++col) {
    unsigned char bytes[sizeof(Cell)];
    std::memset(bytes, 0xA5, sizeof bytes);  // padding that no writer of cells would leave
    std::memcpy(bytes + offsetof(Cell, ch), &base.ch, sizeof base.ch);
    std::memcpy(bytes + offsetof(Cell, role), &base.role, sizeof base.role);
    std::memcpy(bytes + offsetof(Cell, attr), &base.attr, sizeof base.attr);
    std::memcpy(&s.at(col, 1), bytes, sizeof bytes);
  }
  s.MarkRowChanged(1);
  EXPECT_EQ(Show(s), "");
}

}  // namespace

namespace {

std::shared_ptr<plat::SurfaceBox> Box(int cols, int rows, std::string_view text) {
  auto box = std::make_shared<plat::SurfaceBox>();
  box->With([&](plat::Surface& s) {
    s.Resize(cols, rows, Cell{U' ', Role::Window, 0});
    for (int r = 0; r < rows; ++r) plat::DrawText(s, 0, r, text, Role::Window, cols);
  });
  return box;
}

TEST_F(ScreenWriterTest, OverlappingWindowsShowOnTheTerminalAsComposed) {
  // A lower window full of wide characters, half covered by an upper one that shows a name
  // with an escape sequence: the terminal shows exactly the composed screen, the cut wide
  // characters as blanks, the escape as its placeholder.
  SetUpWriter(ColourMode::Full256, true);
  plat::Layer lower{Box(30, 8, "\u4e2d\u6587\u540d\u5b57\u4e2d\u6587\u540d\u5b57\u4e2d\u6587"),
                    {1, 1, 30, 8},
                    {1, 1, 30, 8}};
  plat::Layer upper{Box(20, 5, "x\x1b[31mred\xff"), {6, 3, 20, 5}, {6, 3, 20, 5}};
  const Surface screen = plat::display::ComposeLayers({lower, upper}, 40, 12);
  Show(screen);
  EXPECT_EQ(vt_.leaks(), 0);
  const std::string want = screen.ToText();
  std::string got;
  for (int r = 0; r < 12; ++r) got += vt_.RowText(r) + "\n";
  EXPECT_EQ(got, want);
  EXPECT_NE(want.find("x^[[31mred\\xFF"), std::string::npos) << want;
}

}  // namespace
