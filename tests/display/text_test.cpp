// DrawText is the only way a file name reaches the screen: these tests pin down what each kind of
// hostile or unusual name looks like, cell by cell.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "display/characters.h"
#include "display/surface.h"
#include "display/utf8.h"
#include "kernel/names.h"

namespace plat {
namespace {

// The row as text ('.' for cells DrawText left alone) and the role of each cell:
// 'n' the caller's role, 'P' a placeholder, '.' untouched, '-' right half of a wide character.
struct Drawn {
  // UTF-8, so its byte length is not the number of cells; roles is the member to count cells with.
  std::string text;
  // One character for each cell of the row, so its size equals the width of the surface.
  std::string roles;
  // What DrawText returned: cells taken from the starting column on, not the column where the text
  // ended.
  int used = 0;
};

// Untouched cells are told apart by their role, not by the '.', so a dot that belongs to the name
// still counts as drawn. This works only while the role passed to DrawText differs from the
// surface's Role::Desktop. The default maxCols is larger than any width used here, which leaves
// the surface's edge as the limit.
Drawn DrawRow(std::string_view name, int width, int col = 0, int maxCols = 1000) {
  Surface s(width, 1, Cell{U'.', Role::Desktop});
  Drawn d;
  d.used = DrawText(s, col, 0, name, Role::Window, maxCols);
  d.text = s.ToText();
  d.text.pop_back();  // the line end
  for (int c = 0; c < width; ++c) {
    const Cell& cell = s.at(c, 0);
    // Tested before the role, because the right half of a wide character holds 0 whatever its role
    // is.
    if (cell.ch == 0) {
      d.roles += '-';
    } else if (cell.role == Role::Desktop) {
      d.roles += '.';
    } else {
      d.roles += cell.role == Role::Placeholder ? 'P' : 'n';
    }
  }
  return d;
}

// There is no width member: the test takes it from the length of roles, so both strings must
// describe the whole drawing with nothing left over.
struct NameCase {
  const char* what;
  std::string name;
  std::string text;  // as drawn, in a row exactly as wide as the drawing
  std::string roles;
};

// These are std::string objects so that expressions such as "x" + E + S join as strings. They must
// stay above kNames, whose initializers read them: within a file such objects are initialized in
// order of definition.
const std::string S = kBackslashStandInUtf8;
const std::string E = kNameEscapeUtf8;
const std::string M = kAbbreviationMarkUtf8;

const NameCase kNames[] = {
    {"plain", "read me.txt", "read me.txt", "nnnnnnnnnnn"},
    {"escape sequence", "a\x1b[31mb", "a^[[31mb", "nPPnnnnn"},
    {"NUL-free C0 controls", "\x01\t\n\x1f", "^A^I^J^_", "PPPPPPPP"},
    {"DEL", "x\x7f", "x^?", "nPP"},
    {"C1 control (NEL)", "\xc2\x85", "<U+0085>", "PPPPPPPP"},
    {"C1 CSI",
     "\xc2\x9b"
     "2J",
     "<U+009B>2J", "PPPPPPPPnn"},
    {"invalid byte", "x\xffy", "x\\xFFy", "nPPPPn"},
    {"stray continuation", "\x80", "\\x80", "PPPP"},
    {"overlong slash", "\xc0\xaf", "\\xC0\\xAF", "PPPPPPPP"},
    {"encoded surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "PPPPPPPPPPPP"},
    {"cut sequence", "\xe2\x82", "\\xE2\\x82", "PPPPPPPP"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", std::string(16, 'P')},
    {"zero-width space", "a\u200bb", "a<U+200B>b", "nPPPPPPPPn"},
    {"right-to-left override", "\u202etxt.exe", "<U+202E>txt.exe", "PPPPPPPPnnnnnnn"},
    {"first strong isolate", "\u2068", "<U+2068>", "PPPPPPPP"},
    {"byte order mark", "\ufeff", "<U+FEFF>", "PPPPPPPP"},
    {"soft hyphen", "\u00ad", "<U+00AD>", "PPPPPPPP"},
    {"word joiner", "\u2060", "<U+2060>", "PPPPPPPP"},
    {"tag character", "\U000E0041", "<U+E0041>", "PPPPPPPPP"},
    {"noncharacter", "\xef\xbf\xbf", "<U+FFFF>", "PPPPPPPP"},
    {"private use (fonts show nothing)", "\ue000", "<U+E000>", "PPPPPPPP"},
    {"backslash stand-in", std::string("a") + kBackslashStandInUtf8 + "b", "a\\b", "nnn"},
    {"the program's separator", "x\\tmp\\x", "x/tmp/x", "nnnnnnn"},
    {"a path with the drive", "C:\\tmp\\x", "/tmp/x", "nnnnnn"},
    {"a path to a name with a backslash", std::string("d\\a") + kBackslashStandInUtf8 + "b",
     "d/a\\b", "nnnnn"},
    {"wide characters", "日本", "日本", "n-n-"},
    {"emoji", "\U0001F600!", "\U0001F600!", "n-n"},
    {"decomposed accent", "e\u0301t\u00e9", "\u00e9t\u00e9", "nnn"},
    {"mark with nothing to join", "\u0301x", "<U+0301>x", "PPPPPPPPn"},
    {"accented letters", "Äpfel_ß", "Äpfel_ß", "nnnnnnn"},
    {"unassigned code point", "dup\u0378", "dup<U+0378>", "nnnPPPPPPPP"},
    {"noncharacter at a plane's end", "\U0001FFFD", "<U+1FFFD>", "PPPPPPPPP"},
    {"noncharacter block", "\ufdd0", "<U+FDD0>", "PPPPPPPP"},
    {"unassigned planes", "\U0003FFFD\U00040000", "<U+3FFFD><U+40000>", std::string(18, 'P')},
    {"a host name's own stand-in", "x" + E + S + "y", "x<U+E05C>y", "nPPPPPPPPn"},
    {"a host name's own escape", E + E, "<U+E05D>", "PPPPPPPP"},
    {"a host name's own mark", E + M, "<U+E05E>", "PPPPPPPP"},
    {"an escape that escapes nothing", E + "x", "<U+E05D>x", "PPPPPPPPn"},
    {"an abbreviated name", "ab" + M + "0F", "ab~0F", "nnPnn"},
};

TEST(DrawText, EachKindOfNameDrawsAsExpected) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    // The cells are counted from roles because text may hold several bytes for a cell: "日本" is six
    // bytes, but "n-n-" gives the right width of 4.
    const int width = static_cast<int>(c.roles.size());
    const Drawn d = DrawRow(c.name, width);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.roles, c.roles);
    EXPECT_EQ(d.used, width);
    // Layout code can measure with TextCells before it draws, so both must apply the same rules
    // for dropped prefixes, joined marks and placeholders.
    EXPECT_EQ(TextCells(c.name), width) << "TextCells disagrees with DrawText";
  }
}

// The host has no drives: the drive prefix "C:" with the separator after it reads as the
// separator alone where a path begins, and stays wherever it may be part of a name.
TEST(DrawText, TheDrivePrefixIsDrawnAsNothingWhereAPathBegins) {
  // The prefix goes only if a separator follows it and the text's start, a blank, a "[" or a line
  // end stands before it. In "C:C:\\x" the first "C:" has no separator after it and the second has
  // a colon before it, so both stay. The line end still shows as "^J"; a tab does not count as a
  // blank.
  const struct {
    const char* what;
    std::string text;
    std::string drawn;
  } cases[] = {
      {"at the start", "C:\\tmp\\x", "/tmp/x"},
      {"the drive's root", "C:\\", "/"},
      {"before a slash", "C:/tmp", "/tmp"},
      {"after a blank", "DosMove of C:\\a to C:\\b failed!", "DosMove of /a to /b failed!"},
      {"after a bracket", "TALVERO [C:\\tmp]", "TALVERO [/tmp]"},
      {"after a line end", "a\nC:\\x", "a^J/x"},
      {"inside a word", "xC:\\y", "xC:/y"},
      {"after a colon", "a:C:\\y", "a:C:/y"},
      {"after a tab", "a\tC:\\y", "a^IC:/y"},
      {"the drive alone", "C:", "C:"},
      {"the drive alone in brackets", "TALVERO [C:]", "TALVERO [C:]"},
      {"the drive before a name", "C:x", "C:x"},
      {"another drive", "D:\\x", "D:/x"},
      {"a lower-case drive", "c:\\x", "c:/x"},
      {"a doubled prefix", "C:C:\\x", "C:C:/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Measured on the source text, yet it must give the drawn width: "C:\\tmp\\x" has 8 characters
    // and takes 6 cells.
    const int width = TextCells(c.text);
    // The one spare cell must keep its '.', which shows that DrawText stopped by itself and not at
    // the edge.
    Surface s(width + 1, 1, Cell{U'.', Role::Desktop});
    EXPECT_EQ(DrawText(s, 0, 0, c.text, Role::Window, width + 1), width);
    EXPECT_EQ(s.ToText(), c.drawn + ".\n");
  }
  // The prefix and its separator are one piece: a cut keeps or drops both.
  EXPECT_EQ(DrawnPieceEnd("C:\\x", 0), 3u);
  // The result is an offset into the whole text, not a length: the piece starts at 1 and is three
  // bytes long, so it ends at 4. The character before the start is looked at too, which is why the
  // same "C:\\" gives another answer after a letter.
  EXPECT_EQ(DrawnPieceEnd("[C:\\x", 1), 4u);
  EXPECT_EQ(DrawnPieceEnd("xC:\\", 1), 2u) << "a C inside a word is a letter of its own";
}

TEST(DrawText, NamesThatDifferOnlyInInvisibleCharactersLookDifferent) {
  const std::string names[] = {
      "ab",
      "a\u200bb",
      "a\u200cb",
      "a\u200db",
      "a\u200eb",
      "a\u200fb",
      "a\u2060b",
      "a\ufeffb",
      "a\u00adb",
      "a\u034fb",
      "a\u180eb",
      "a\ufe0fb",
      "a\u2066b",
      "a\u2069b",
      "a\xff"
      "b",
      "a\xfe"
      "b",
      "a\x1b"
      "b",
      "a\xc2\x9b"
      "b",
      "a\u200b\u200bb",
      "a\\b",                                          // a path: "a/b"
      std::string("a") + kBackslashStandInUtf8 + "b",  // a host name with a backslash: "a\\b"
      "a" + E + S + "b",                               // one with the stand-in itself
      "a" + E + E + E + S + "b",                       // one with the escape and the stand-in
      "dup",
      "dup\u0378",      // unassigned
      "dup\U0001FFFD",  // a noncharacter
      "dup\U000E0080",  // unassigned among the tags
      "dup\u0e48",      // a tone mark with nothing to combine with (the p's mark is no Thai one)
  };
  std::set<std::string> seen;
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    // The row is exactly as wide as the name needs. A narrower one could cut off the part that
    // tells two names apart.
    const Drawn d = DrawRow(n, TextCells(n));
    EXPECT_TRUE(seen.insert(d.text).second) << "drawn as " << d.text << " like another name";
  }
}

TEST(DrawText, NoControlOrInvisibleCodePointEverReachesACell) {
  // Every code point, and every single byte, drawn alone: the cells hold only printable
  // characters, and nothing IsDrawnAsPlaceholder names.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not valid in UTF-8; the encoded surrogate in kNames covers their bytes.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string name;
    utf8::Append(name, cp);
    // Twelve cells hold the longest placeholder, "<U+10FFFF>" with 10, so nothing is cut. The
    // cells left over are checked as well, so the surface's default fill has to pass too.
    Surface s(12, 1);
    DrawText(s, 0, 0, name, Role::Window, 12);
    for (int c = 0; c < 12; ++c) {
      const char32_t ch = s.at(c, 0).ch;
      // The ranges are written out so that a gap in IsDrawnAsPlaceholder does not hide them. A 0
      // is allowed as the right half of a wide character; it is replaced by a space for the two
      // calls, since IsDrawnAsPlaceholder is true for 0 itself.
      const bool bad = (ch != 0 && ch < 0x20) || (ch >= 0x7F && ch <= 0x9F) ||
                       (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
                       (ch >= 0x2066 && ch <= 0x2069) || ch == 0xFEFF || ch == 0xAD ||
                       IsDrawnAsPlaceholder(ch == 0 ? U' ' : ch) ||
                       CellWidth(ch == 0 ? U' ' : ch) == 0;
      ASSERT_FALSE(bad) << "U+" << std::hex << static_cast<unsigned>(cp) << " put U+"
                        << static_cast<unsigned>(ch) << " into a cell";
    }
  }
}

// A mark of width 0 shares the cell of its base. A spacing mark adds its own cell, so consonant
// and sign make 1 + 1 = 2 cells, stored like a wide character with a 0 in the right half.
TEST(DrawText, ClustersWithoutAPrecomposedFormTakeOneCell) {
  const struct {
    const char* what;
    std::string name;
    std::string roles;
  } cases[] = {
      {"Thai consonant, vowel and tone mark", "\u0e01\u0e38\u0e48", "n"},
      {"Thai word", "\u0e19\u0e49\u0e33", "nn"},  // the tone mark joins, the vowel AM does not
      {"Devanagari consonant and vowel sign", "\u0915\u093f", "n-"},  // a spacing mark: 2 cells
      {"Devanagari word", "\u0915\u093f\u0924\u093e\u092c", "n-n-n"},
      {"two spacing marks: the second stands alone", "\u0915\u093f\u093f", "n-n"},
      {"Devanagari consonant and virama, then another", "\u0915\u094d\u0937", "nn"},
      {"Tamil consonant and virama", "\u0b95\u0bcd", "n"},
      {"Latin letter with two marks", "q\u0307\u0323", "n"},
      {"wide character with a mark", "\u65e5\u0301", "n-"},
      {"too many marks: the rest show",
       "a" +
           [] {
             // Of the nine marks eight join the "a"; the ninth is drawn apart as "<U+0301>", which
             // gives one 'n' and eight 'P'.
             std::string m;
             for (int i = 0; i < 9; ++i) m += "\u0301";
             return m;
           }(),
       "nPPPPPPPP"},
      {"a variation selector never joins", "a\ufe0f", "nPPPPPPPP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int width = static_cast<int>(c.roles.size());
    const Drawn d = DrawRow(c.name, width);
    EXPECT_EQ(d.roles, c.roles);
    EXPECT_EQ(TextCells(c.name), width);
    // Nothing is lost: the cells give back the text (less the marks drawn apart).
    if (c.roles.find('P') == std::string::npos) {
      // Compared byte for byte, which holds because these clusters have no precomposed form. A
      // decomposed "é" would come back as the single code point and could not be listed here.
      EXPECT_EQ(d.text, c.name);
    }
  }
  // The same cluster is the same cell wherever it is drawn, and another cluster another cell.
  Surface s(3, 1);
  // Three clusters of two code points each, one per cell: the first two are equal and the third
  // differs only in its tone mark. As ch is a single value, it has to stand for the whole cluster.
  DrawText(s, 0, 0, "\u0e01\u0e48\u0e01\u0e48\u0e01\u0e49", Role::Window, 3);
  EXPECT_EQ(s.at(0, 0).ch, s.at(1, 0).ch);
  EXPECT_NE(s.at(1, 0).ch, s.at(2, 0).ch);
}

// The answer is for a code point by itself, without its neighbours. U+0301 is therefore false,
// though DrawText shows it as a placeholder when it has nothing to join, and U+E05C is false
// because it is drawn as a backslash. Values that are no characters at all, such as 0xD800 and
// 0x110000, are true.
TEST(IsDrawnAsPlaceholder, KnowsEachKind) {
  const struct {
    char32_t cp;
    bool placeholder;
  } cases[] = {
      {U'a', false},    {U' ', false},    {0x00, true},     {0x1B, true},    {0x7F, true},
      {0x85, true},     {0x9B, true},     {0xAD, true},     {0xE9, false},   {0x0378, true},
      {0x0301, false},  {0x0E48, false},  {0x200B, true},   {0x200D, true},  {0x2028, true},
      {0x202E, true},   {0x2066, true},   {0x3000, false},  {0x3164, true},  {0xD800, true},
      {0xE000, true},   {0xE05C, false},  {0xE05D, true},   {0xE05E, true},  {0xFDD0, true},
      {0xFE0F, true},   {0xFEFF, true},   {0xFFFD, false},  {0xFFFE, true},  {0x1F600, false},
      {0x1FFFD, true},  {0x1FFFF, true},  {0x20000, false}, {0xE0041, true}, {0xF0000, true},
      {0x10FFFF, true}, {0x110000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDrawnAsPlaceholder(c.cp), c.placeholder)
        << "U+" << std::hex << static_cast<unsigned>(c.cp);
  }
}

struct CutCase {
  const char* what;
  std::string name;
  int width;  // of the surface
  int col;    // where the text starts
  // Zero and negative values are valid and draw nothing.
  int maxCols;
  // The whole row, including the '.' of cells before and after the text.
  std::string text;
  int used;
};

// The limit is the smaller of maxCols and the cells from col to the edge. "a日本" in 4 cells takes 1
// + 2 = 3; the next character needs two more, so the fourth cell stays untouched. A placeholder,
// unlike a wide character, may be cut in the middle here, whereas CutTitle and DrawStartKept keep
// it whole.
const CutCase kCuts[] = {
    {"fits exactly", "abc", 3, 0, 3, "abc", 3},
    {"cut by maxCols", "abcdef", 6, 0, 4, "abcd..", 4},
    {"cut by the surface edge", "abcdef", 6, 3, 100, "...abc", 3},
    {"wide character not split by maxCols", "a日本", 6, 0, 4, "a日...", 3},
    {"wide character not split by the edge", "a日", 2, 0, 100, "a.", 1},
    {"placeholder cut shows that something is there", "ab\u200b", 8, 0, 5, "ab<U+...", 5},
    {"zero cells", "abc", 3, 0, 0, "...", 0},
    {"negative maxCols", "abc", 3, 0, -4, "...", 0},
    {"starting past the edge", "abc", 3, 5, 10, "...", 0},
};

TEST(DrawText, CutsAtTheEdge) {
  for (const CutCase& c : kCuts) {
    SCOPED_TRACE(c.what);
    const Drawn d = DrawRow(c.name, c.width, c.col, c.maxCols);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.used, c.used);
  }
}

TEST(DrawText, KeepsTheCallersRoleAndAttributes) {
  Surface s(12, 1);
  DrawText(s, 0, 0, "a\x1b", Role::Selected, 12, kAttrBold);
  EXPECT_EQ(s.at(0, 0), (Cell{U'a', Role::Selected, kAttrBold}));
  // Only the role is replaced for a placeholder; the caller's attributes stay, so it still matches
  // the text around it.
  EXPECT_EQ(s.at(1, 0), (Cell{U'^', Role::Placeholder, kAttrBold}));
}

// Row 1 is the first one past a surface of height 1. The result is 0, not the number of cells the
// text would have taken.
TEST(DrawText, RowOutsideTheSurfaceWritesNothing) {
  Surface s(4, 1, Cell{U'.', Role::Desktop});
  EXPECT_EQ(DrawText(s, 0, 1, "abc", Role::Window, 4), 0);
  EXPECT_EQ(DrawText(s, 0, -1, "abc", Role::Window, 4), 0);
  EXPECT_EQ(s.ToText(), "....\n");
}

TEST(DrawMenuText, TildeUnderlinesTheNextCharacterAndIsNotShown) {
  Surface s(12, 1, Cell{U'.', Role::Desktop});
  // Nine characters become 7 cells: the first "~" only marks the "O", and "~~" shrinks to one.
  const int used = DrawMenuText(s, 0, 0, "~Open ~~x", Role::Menu, 12);
  EXPECT_EQ(used, 7);
  EXPECT_EQ(s.ToText(), "Open ~x.....\n");
  EXPECT_EQ(s.at(0, 0).attr, kAttrUnderline);
  EXPECT_EQ(s.at(1, 0).attr, kAttrNone);
  EXPECT_EQ(s.at(5, 0).attr, kAttrNone);  // "~~" is a plain tilde
}

TEST(DrawMenuText, StillShowsPlaceholders) {
  Surface s(12, 1);
  DrawMenuText(s, 0, 0,
               "~\x1b"
               "x",
               Role::Menu, 12);
  // The mark applies to what is drawn for the character, so the underline lands on the first cell
  // of "^[". The "x" follows at cell 2, after both cells of the placeholder.
  EXPECT_EQ(s.at(0, 0), (Cell{U'^', Role::Placeholder, kAttrUnderline}));
  EXPECT_EQ(s.at(2, 0).ch, U'x');
}

TEST(DrawMenuText, DrawsTheProgramsSeparatorAsASlash) {
  // A drive letter marked as the mnemonic stays, with the key it names.
  Surface s(8, 1, Cell{U'.', Role::Desktop});
  // DrawText would show "C:\\x" as "/x". Here the "~" keeps the "C:", while the backslash still
  // turns into a slash.
  DrawMenuText(s, 0, 0, "~C:\\x", Role::Menu, 8);
  EXPECT_EQ(s.ToText(), "C:/x....\n");
}

// In an edit field the user has to see what is really in the text, so no prefix is dropped and no
// backslash becomes a slash. Control characters, bad bytes and lone marks are still shown as
// placeholders.
TEST(DrawEditText, ShowsTheRealCharacters) {
  const struct {
    const char* what;
    std::string text;
    std::string drawn;
  } cases[] = {
      {"the program's backslash and the drive", "C:\\tmp", "C:\\tmp"},
      {"the drive after a blank", "a C:\\b", "a C:\\b"},
      {"the stand-in and a typed backslash", std::string("a") + kBackslashStandInUtf8 + "b\\",
       "a\\b\\"},
      {"a slash", "a/b", "a/b"},
      {"placeholders as everywhere", "a\x1b\xff", "a^[\\xFF"},
      // As DrawText draws it (its "/" carries no mark either).
      {"a mark after a backslash", "a\\\xcc\x81", "a\\<U+0301>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Edit text needs its own measure: "C:\\tmp" takes 6 cells here but only 4 by TextCells, which
    // would cut the drawing short.
    const int width = EditTextCells(c.text);
    Surface s(width, 1);
    EXPECT_EQ(DrawEditText(s, 0, 0, c.text, Role::Edit, width), width);
    EXPECT_EQ(s.ToText(), c.drawn + "\n");
  }
}

// A width of 0 means that the character takes no cell of its own, not that DrawText shows nothing:
// a lone U+0301 is drawn as an 8-cell placeholder. U+093F has width 1, which is why it widens its
// consonant's cluster to two cells.
TEST(CellWidth, UnicodeTablesNotTheLocale) {
  struct {
    char32_t ch;
    int width;
  } const cases[] = {
      {U'a', 1},   {U'é', 1},   {0x0301, 0},  {0x200B, 0}, {U'日', 2},
      {0xAC00, 2}, {0xFF21, 2}, {0x1F600, 2}, {0x3000, 2}, {0x20000, 2},
      {U'→', 1},   {0x3099, 0}, {0xE05C, 1},  {0x093F, 1}, {0x0E48, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellWidth(c.ch), c.width) << "U+" << std::hex << static_cast<unsigned>(c.ch);
  }
}

}  // namespace
}  // namespace plat
