// The edit field's line model: keys, UTF-8 and raw bytes, the text limit, undo, scrolling.
#include "controls/mle/mle_line.h"

#include <gtest/gtest.h>

#include <string>

#include "display/utf8.h"

namespace plat {
namespace {

// Plays keys on a line. In `keys`, arrows and the like stand for the editing keys:
// ← Left, → Right, ⇤ Home, ⇥ End, ⌫ Backspace, ⌦ Delete, ↶ Undo; anything else is typed.
// With a width, the line is scrolled after every key, as the repaint after each key does.
void Play(MleLine& line, std::string_view keys, bool undo = true, int width = 0) {
  // Scrolling once before the first key means a case with no keys still tests the scroll position.
  // A width of 0 leaves ScrollFor out altogether.
  if (width > 0) line.ScrollFor(width);
  for (size_t pos = 0; pos < keys.size();) {
    const utf8::Unit u = utf8::Decode(keys, pos);
    // The position moves on before the switch, so a branch may break early without repeating a
    // key.
    pos += u.len;
    switch (u.cp) {
      case U'←':
        line.Left();
        break;
      case U'→':
        line.Right();
        break;
      case U'⇤':
        line.Home();
        break;
      case U'⇥':
        line.End();
        break;
      case U'⌫':
        line.Backspace(undo);
        break;
      case U'⌦':
        line.Delete(undo);
        break;
      case U'↶':
        line.Undo(undo);
        break;
      default:
        line.Type(u.cp, undo);
        break;
    }
    if (width > 0) line.ScrollFor(width);
  }
}

// Each case starts from SetText, which leaves the cursor behind the last character; a case that
// needs another place has to move there with its first keys.
struct KeyCase {
  const char* what;
  std::string start;
  std::string keys;
  std::string text;
  // Counted over the UTF-8 bytes: a日b with x typed before the b gives 1 + 3 + 1 = 5, though only
  // three characters precede the cursor.
  size_t cursor;  // byte offset
};

// Some literals are split in two because a hex escape takes in all hex digits that follow, so
// "\xfeb" would not be the byte fe and a b. In that case the cursor goes from 4 to 3 over the b,
// and Backspace then takes just the byte fe, leaving it at 2.
const KeyCase kKeys[] = {
    {"typing into an empty field", "", "abc", "abc", 3},
    {"the cursor starts at the end", "name", "s", "names", 5},
    {"insert in the middle", "ac", "←b", "abc", 2},
    {"home, then type", "bc", "⇤a", "abc", 1},
    {"end after home", "ab", "⇤⇥c", "abc", 3},
    {"backspace removes a whole code point", "aé日", "⌫", "aé", 3},
    {"backspace twice", "aé日", "⌫⌫", "a", 1},
    {"backspace of a four-byte character", "x😀", "⌫", "x", 1},
    {"delete at home", "日本", "⇤⌦", "本", 0},
    {"left steps over a wide character", "a日b", "←←x", "ax日b", 2},
    {"right steps over a wide character", "a日b", "⇤→→x", "a日xb", 5},
    {"bytes that are not UTF-8 are units of their own",
     "a\xff\xfe"
     "b",
     "←⌫",
     "a\xff"
     "b",
     2},
    {"editing keeps the real bytes around the cursor", "\x1b[1m", "⇤→⌦",
     "\x1b"
     "1m",
     1},
    {"backspace at the start does nothing", "ab", "⇤⌫", "ab", 0},
    {"delete at the end does nothing", "ab", "⌦", "ab", 2},
    {"right at the end stays", "ab", "→→", "ab", 2},
    {"left at the start stays", "ab", "⇤←", "ab", 0},
    {"typed control characters are refused", "a", "\t\x1b\x7f", "a", 1},
};

TEST(MleLine, KeysEditByCodePoint) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.what);
    // A fresh line for each case keeps cursor and undo state from reaching the next one.
    MleLine line;
    line.SetText(c.start);
    Play(line, c.keys);
    EXPECT_EQ(line.text(), c.text);
    EXPECT_EQ(line.cursor(), c.cursor);
  }
}

TEST(MleLine, LimitCountsCharactersAndRefusesTypingAndPasting) {
  struct {
    const char* what;
    std::string start;
    size_t limit;
    std::string typed;
    std::string pasted;
    std::string text;
  } const cases[] = {
      {"typing stops at the limit", "", 3, "abcd", "", "abc"},
      {"wide characters count as one each", "", 2, "日本語", "", "日本"},
      {"paste is cut at the limit", "ab", 5, "", "cdefgh", "abcde"},
      {"paste into a full field adds nothing", "abc", 3, "", "x", "abc"},
      {"text longer than a new limit stays but takes nothing more", "abcdef", 3, "x", "y",
       "abcdef"},
      {"pasted line ends are dropped", "", 10, "", "a\nb\r\nc", "abc"},
      {"pasted tab becomes a blank", "", 10, "", "a\tb", "a b"},
      {"limit zero", "", 0, "a", "b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MleLine line;
    line.SetText(c.start);
    // The limit is set after the text, so a start text can be longer than the limit; SetLimit must
    // then leave it uncut.
    line.SetLimit(c.limit);
    Play(line, c.typed);
    // Paste takes one code point per call, so in "b\r\nc" the two line-end characters are dropped
    // one by one.
    for (size_t pos = 0; pos < c.pasted.size();) {
      const utf8::Unit u = utf8::Decode(c.pasted, pos);
      pos += u.len;
      line.Paste(u.cp, true);
    }
    EXPECT_EQ(line.text(), c.text);
    // A start text over the limit may stay but not grow: six characters with a limit of 3 allow
    // six, not three.
    EXPECT_LE(utf8::Count(line.text()), std::max(c.limit, utf8::Count(c.start)));
  }
}

TEST(MleLine, ShortenedTextTakesCharactersAgainUpToTheLimit) {
  MleLine line;
  line.SetText("abcdef");
  line.SetLimit(4);
  // Six characters less three leave "abc"; x brings the text to the limit of 4, and y and z are
  // refused.
  Play(line, "⌫⌫⌫xyz");
  EXPECT_EQ(line.text(), "abcx");
}

// A cursor move or a change from deleting to typing ends a run. With "ab←c↶" the move separates c
// from ab, so one undo gives "ab", not the empty text.
TEST(MleLine, UndoRestoresTheLastRunOfEditsAndUndoingAgainRedoes) {
  struct {
    const char* what;
    std::string start;
    std::string keys;
    std::string afterUndo;
  } const cases[] = {
      {"a run of typing", "name", "xy↶", "name"},
      {"a run of backspaces", "abc", "⌫⌫↶", "abc"},
      {"only the last run", "", "ab←c↶", "ab"},
      {"typing after deleting is a new run", "ab", "⌫x↶", "a"},
      {"undo twice redoes", "name", "xy↶↶", "namexy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MleLine line;
    line.SetText(c.start);
    // SetText counts as no edit, so even a line that was just given text has nothing to undo.
    EXPECT_FALSE(line.CanUndo(true)) << "nothing to undo yet";
    Play(line, c.keys);
    EXPECT_EQ(line.text(), c.afterUndo);
    // The keys of each case end with an undo, and that undo can itself be undone, so the answer is
    // still yes.
    EXPECT_TRUE(line.CanUndo(true));
  }
}

TEST(MleLine, UndoIsUnavailableWhileDisabled) {
  MleLine line;
  line.SetText("name");
  // Whether undo is on is an argument of each call, so the same line can be asked with it off and
  // with it on.
  Play(line, "xy", /*undo=*/false);
  EXPECT_FALSE(line.CanUndo(false));
  EXPECT_FALSE(line.CanUndo(true)) << "edits made while undo was off are not remembered";
  EXPECT_FALSE(line.Undo(false));
  EXPECT_EQ(line.text(), "namexy");
  // Once enabled, the next run is remembered.
  Play(line, "z", /*undo=*/true);
  // The undo goes back to the text before z, not to "name": the run typed with undo off has become
  // part of the starting text.
  EXPECT_TRUE(line.Undo(true));
  EXPECT_EQ(line.text(), "namexy");
}

TEST(MleLine, SetTextFromOutsideForgetsUndo) {
  MleLine line;
  line.SetText("a");
  Play(line, "b");
  line.SetText("other");
  EXPECT_FALSE(line.CanUndo(true));
  EXPECT_EQ(line.cursor(), 5u);
}

// The cursor needs a cell of its own inside the width. Ten letters in 5 cells therefore show four,
// "ghij", with the cursor in column 4; two wide characters in 4 cells would put it in column 4,
// outside, so just one is shown.
TEST(MleLine, ScrollsSidewaysToKeepTheCursorShown) {
  struct {
    const char* what;
    std::string start;
    std::string keys;
    int width;
    std::string shown;  // the text from the first unit shown
    int cursorCol;
  } const cases[] = {
      {"short text", "abc", "", 10, "abc", 3},
      {"long text, cursor at the end", "abcdefghij", "", 5, "ghij", 4},
      {"long text, cursor at home", "abcdefghij", "⇤", 5, "abcdefghij", 0},
      {"wide characters are not split", "日本語", "", 4, "語", 2},
      {"deleting at the end pulls the text back", "abcdefghij", "⌫⌫⌫", 5, "defg", 4},
      {"moving left past the first shown", "abcdefghij", "←←←←←", 5, "fghij", 0},
      {"a placeholder scrolls as a whole unit",
       "ab\xff"
       "cd",
       "", 5, "cd", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MleLine line;
    line.SetText(c.start);
    // The scroll position depends on the one before it, so the width has to be passed here and not
    // applied once after the last key.
    Play(line, c.keys, true, c.width);
    const size_t first = line.firstShown();
    EXPECT_EQ(line.text().substr(first), c.shown);
    EXPECT_EQ(line.CursorColumn(), c.cursorCol);
    // Strictly less, because a column equal to the width would already lie outside the field.
    EXPECT_LT(line.CursorColumn(), c.width);
  }
}

// Column 1 is the left half of 日 and goes before it, byte 1; column 2 is its right half and goes
// behind it, byte 4. Columns past the text give its end, byte 5.
TEST(MleLine, ClickPlacesTheCursorAtTheNearestBoundary) {
  struct {
    int col;
    size_t cursor;
  } const cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 4}, {4, 5}, {40, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.col);
    MleLine line;
    line.SetText("a日b");  // cells: a | 日 日 | b
    // Four cells of text and the cursor fit in 10, so nothing is scrolled and columns count from
    // the start of the text.
    line.ScrollFor(10);
    line.PlaceAtColumn(c.col);
    EXPECT_EQ(line.cursor(), c.cursor);
  }
}

}  // namespace
}  // namespace plat
