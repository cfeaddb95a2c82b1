// The message box's layout: buttons per style, text wrapping as DrawText shows it, box size.
#include "controls/msgbox/msgbox_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/surface.h"

namespace plat {
namespace {

TEST(MessageBoxLayout, ButtonsOfEachStyle) {
  struct {
    ULONG style;
    std::vector<ULONG> ids;
    // Index into ids, or -1 where Esc chooses nothing. Cancel is taken where there is one, and so
    // is a button that stands alone; Yes/No has neither.
    int escape;
  } const cases[] = {
      {MB_OK, {MBID_OK}, 0},
      {MB_OK | MB_MOVEABLE, {MBID_OK}, 0},
      {MB_OKCANCEL, {MBID_OK, MBID_CANCEL}, 1},
      {MB_RETRYCANCEL, {MBID_RETRY, MBID_CANCEL}, 1},
      {MB_ABORTRETRYIGNORE, {MBID_ABORT, MBID_RETRY, MBID_IGNORE}, -1},
      {MB_YESNO, {MBID_YES, MBID_NO}, -1},
      {MB_YESNOCANCEL, {MBID_YES, MBID_NO, MBID_CANCEL}, 2},
      {MB_CANCEL, {MBID_CANCEL}, 0},
      {MB_ENTER, {MBID_ENTER}, 0},
      {MB_ENTERCANCEL, {MBID_ENTER, MBID_CANCEL}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    const std::vector<MsgBoxButton> buttons = ButtonsForStyle(c.style);
    std::vector<ULONG> ids;
    for (const MsgBoxButton& b : buttons) ids.push_back(b.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(EscapeButton(buttons), c.escape);
  }
}

// The result is an index from 0. The third button as default is 2 among three buttons, but with a
// single OK it falls back to 0.
TEST(MessageBoxLayout, DefaultButtonStaysAmongTheButtons) {
  EXPECT_EQ(DefaultButton(MB_YESNOCANCEL, 3), 0);
  EXPECT_EQ(DefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON2, 3), 1);
  EXPECT_EQ(DefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON3, 3), 2);
  EXPECT_EQ(DefaultButton(MB_OK | MB_DEFBUTTON3, 1), 0);
}

// A line may fill the width exactly, as "aaa bbb" does with 7. In 5 cells two wide characters take
// 4, and the last cell stays empty because the next needs two. ESC is drawn in two cells, so "a"
// and ESC fill a width of 3.
TEST(MessageBoxLayout, WrapsAtSpacesAndInsideWordsTooLong) {
  struct {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> lines;
  } const cases[] = {
      {"fits", "DosMove failed", 20, {"DosMove failed"}},
      {"at spaces", "aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"spaces collapse", "aaa    bbb", 20, {"aaa bbb"}},
      {"a word too long", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"wide characters are never split", "日本語日本", 5, {"日本", "語日", "本"}},
      {"placeholders count as drawn",
       "a\x1b"
       "bc",
       3,
       {"a\x1b", "bc"}},
      {"a line end inside a name is no break", "a\nb", 20, {"a\nb"}},
      {"empty", "", 10, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = WrapText(c.text, c.width);
    EXPECT_EQ(lines, c.lines);
    // The limit holds in cells as drawn, not in bytes or characters.
    for (const std::string& line : lines) EXPECT_LE(TextCells(line), c.width);
  }
}

TEST(MessageBoxLayout, ShortReportMakesASmallBoxWithTheCaptionAndButtonsFitting) {
  const MsgBoxLayout l = LayOutMessageBox("TALVERO", "Hi", MB_OK | MB_MOVEABLE, 120, 40);
  EXPECT_EQ(l.lines, std::vector<std::string>{"Hi"});
  // The caption is wider than "Hi", so here the caption and not the text sets the least width.
  EXPECT_GE(l.textCols, TextCells("TALVERO"));
  // The four extra columns are a border and a blank on each side.
  EXPECT_EQ(l.cols, l.textCols + 4);
  // One line of text, plus the title, a blank row above and below the text, the buttons and the
  // bottom border.
  EXPECT_EQ(l.rows, 1 + 5);
  ASSERT_EQ(l.buttons.size(), 1u);
  EXPECT_EQ(l.buttonsRow, l.rows - 2);
  // Centred: the margins on either side differ by at most one cell.
  const int left = l.buttonCols[0];
  const int right = l.cols - left - l.buttonWidths[0];
  EXPECT_LE(std::abs(left - right), 1);
}

TEST(MessageBoxLayout, LongReportWrapsToSixtyCells) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  // The text is 270 cells long and the screen 200 wide, so the bound of 60 comes from the layout
  // and not from the screen.
  const MsgBoxLayout l = LayOutMessageBox("TALVERO", text, MB_OK, 200, 60);
  EXPECT_LE(l.textCols, 60);
  EXPECT_GT(l.lines.size(), 1u);
  for (const std::string& line : l.lines) EXPECT_LE(TextCells(line), l.textCols);
}

TEST(MessageBoxLayout, SmallScreenCutsTheTextVisibly) {
  const std::string text(1023, 'x');  // the longest report
  // With four columns of frame, 40 leave at most 36 for text, so 1023 characters need at least 29
  // lines; ten rows less five leave room for five.
  const MsgBoxLayout l = LayOutMessageBox("TALVERO", text, MB_OK, 40, 10);
  EXPECT_LE(l.cols, 40);
  EXPECT_LE(l.rows, 10);
  ASSERT_FALSE(l.lines.empty());
  const std::string& last = l.lines.back();
  // A last line shorter than three bytes would make substr throw instead of failing the
  // comparison.
  EXPECT_EQ(last.substr(last.size() - 3), "...");
  // The dots have to fit within the text width too, so they take the place of text.
  EXPECT_LE(TextCells(last), l.textCols);
}

}  // namespace
}  // namespace plat
