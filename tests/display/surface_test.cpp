// Surfaces never hold half a wide character: every write that would split one blanks the rest.
#include "display/surface.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

// Fills the row with '.' first, so cells the text does not reach stay visible: Row(5, "a日") gives
// "a日..".
Surface Row(int width, const char* text) {
  Surface s(width, 1, Cell{U'.', Role::Window});
  DrawText(s, 0, 0, text, Role::Window, width);
  return s;
}

TEST(Surface, WritesThatSplitAWideCharacterBlankItsOtherHalf) {
  struct {
    const char* what;
    int col;
    char32_t ch;
    const char* expected;
  } const cases[] = {
      {"narrow over the left half", 1, U'x', "ax ..\n"},
      {"narrow over the right half", 2, U'x', "a x..\n"},
      {"wide over the right half", 2, U'本', "a 本.\n"},
      {"wide that does not fit at the edge", 4, U'本', "a日. \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s = Row(5, "a日");  // "a", "日" in cells 1-2, then "..".
    s.Put(c.col, 0, c.ch, Role::Window);
    EXPECT_EQ(s.ToText(), c.expected);
    for (int col = 0; col < s.cols(); ++col) {
      // A ch of 0 marks the right half of a wide character, so the cell before it must hold a
      // character two cells wide. The ASSERT ends the test before column -1 is read.
      if (s.at(col, 0).ch == 0) {
        ASSERT_GT(col, 0);
        EXPECT_EQ(CellWidth(s.at(col - 1, 0).ch), 2) << "orphaned right half at " << col;
      }
    }
  }
}

TEST(Surface, FillRectEdgesDoNotSplitWideCharacters) {
  Surface s(6, 2, Cell{U'.', Role::Window});
  DrawText(s, 0, 0, "日本語", Role::Window, 6);
  DrawText(s, 0, 1, "日本語", Role::Window, 6);
  // Fills columns 1 to 3. 日 loses its right half, so column 0 turns blank; 本 is replaced whole; 語
  // starts at column 4 and stays.
  s.FillRect(1, 0, 3, 1, Cell{U'#', Role::Dialog});
  EXPECT_EQ(s.ToText(), " ###語\n日本語\n");
}

TEST(Surface, ResizeKeepsWhatFitsAndCutsWideCharacters) {
  Surface s = Row(5, "ab日");
  s.cursorCol = 4;
  s.cursorRow = 0;
  // 日 sits in columns 2 and 3 and only column 2 survives, so it becomes a space, not the '-' that
  // fills the new row.
  s.Resize(3, 2, Cell{U'-', Role::Window});
  EXPECT_EQ(s.ToText(), "ab \n---\n");
  EXPECT_EQ(s.cursorCol, -1) << "a cursor outside the surface is hidden";
}

TEST(Surface, ZeroWidthCharactersNeverOccupyACell) {
  Surface s(2, 1);
  s.Put(0, 0, 0x0301, Role::Window);
  // 0 is the marker of a right half, so Put must not store it by itself.
  s.Put(1, 0, 0, Role::Window);
  EXPECT_EQ(s.ToText(), "  \n");
}

TEST(Surface, ControlCharactersPutDirectlyNeverReachACell) {
  Surface s(4, 1);
  s.Put(0, 0, 0x1B, Role::Window);
  s.Put(1, 0, 0x7F, Role::Window);
  s.Put(2, 0, 0x9B, Role::Window);
  s.Put(3, 0, U'\n', Role::Window);
  EXPECT_EQ(s.ToText(), "????\n");
}

TEST(Surface, OffSurfaceWritesAreIgnored) {
  Surface s(2, 2, Cell{U'.', Role::Window});
  s.Put(-1, 0, U'x', Role::Window);
  s.Put(2, 0, U'x', Role::Window);
  s.Put(0, 2, U'x', Role::Window);
  // Covers columns and rows -5 to -3, wholly outside the surface.
  s.FillRect(-5, -5, 3, 3, Cell{U'x', Role::Window});
  EXPECT_EQ(s.ToText(), "..\n..\n");
}

}  // namespace
}  // namespace plat
