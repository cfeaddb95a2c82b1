// Titles cut to fit: where the cut falls, what is kept of a path, and how the mark is drawn.
#include "display/text_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace plat {
namespace {

constexpr std::string_view kTitle = "TALVERO [/usr/share/doc/apt]";  // 28 cells

TEST(CutTitle, KeepsThePrefixAndThePathsEndWhereItCan) {
  struct Case {
    std::string_view title;
    int cols;
    std::string_view head, tail;
    bool cut;
  } cases[] = {
      {kTitle, 28, kTitle, "", false},
      {kTitle, 100, kTitle, "", false},
      // What comes before the path, the mark, as many whole last components as fit.
      {kTitle, 27, "TALVERO [", "/share/doc/apt]", true},
      {kTitle, 20, "TALVERO [", "/doc/apt]", true},
      {kTitle, 19, "TALVERO [", "/doc/apt]", true},
      {kTitle, 18, "TALVERO [", "/apt]", true},
      {kTitle, 15, "TALVERO [", "/apt]", true},
      // No room for the prefix with the last component: the path's end alone.
      {kTitle, 14, "", "/doc/apt]", true},
      {kTitle, 6, "", "/apt]", true},
      // No room for the last component whole: as much of the end as fits.
      {kTitle, 5, "", "apt]", true},
      {kTitle, 2, "", "]", true},
      {kTitle, 1, "", "", true},
      {kTitle, 0, "", "", false},
      // Both separators count; the path may come after other words and be followed by more.
      {"TALVERO [C:\\tmp\\x]", 15, "TALVERO [", "\\x]", true},
      {"TALVERO [C:\\tmp\\x]", 12, "", "C:\\tmp\\x]", true},
      {"TALVERO: Processing /usr/include\\sys...", 30, "TALVERO: Processing ", "\\sys...", true},
      {"/usr/share/doc", 10, "", "/doc", true},
      // The stand-in for a backslash inside a name is part of the name, not a separator.
      {"TALVERO [/x/aa\uE05Cbbbb]", 17, "", "/x/aa\uE05Cbbbb]", true},
      // No path: the start, then the mark.
      {"TALVERO: CLOSING...", 10, "TALVERO: ", "", true},
      {"TALVERO: CLOSING...", 19, "TALVERO: CLOSING...", "", false},
      // The drive prefix is drawn as nothing, so it costs no room, and a cut keeps it with its
      // separator: the title reads as the path the host writes ("TALVERO [/usr/share]").
      {"TALVERO [C:\\usr\\share]", 20, "TALVERO [C:\\usr\\share]", "", false},
      {"TALVERO [C:\\usr\\share]", 19, "TALVERO [", "\\share]", true},
      {"TALVERO [C:\\usr\\share]", 11, "", "\\share]", true},
      {"C:\\usr\\share", 10, "C:\\usr\\share", "", false},
      {"C:\\usr\\share", 9, "", "\\share", true},
      // A "C:" inside a word is drawn, and cut, as letters.
      {"TALVERO [xC:\\share]", 8, "", "\\share]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " in " + std::to_string(c.cols));
    const TitleCut got = CutTitle(c.title, c.cols);
    EXPECT_EQ(got.head, c.head);
    EXPECT_EQ(got.tail, c.tail);
    EXPECT_EQ(got.cut, c.cut);
  }
}

// A title cut after its drive prefix is drawn as the host writes the path.
TEST(DrawTitle, DrawsACutDrivePrefixAsTheHostWritesThePath) {
  constexpr std::string_view kDrive = "TALVERO [C:\\usr\\share]";  // "TALVERO [/usr/share]"
  Surface s(12, 1, Cell{U'.', Role::Desktop});
  EXPECT_EQ(DrawTitle(s, 0, 0, kDrive, Role::Title, 11), 8);
  EXPECT_EQ(s.ToText(), "\u2026/share]....\n");
}

TEST(CutTitle, NeverSplitsACharacterAPlaceholderOrAnAccent) {
  struct Case {
    std::string_view title;
    int cols;
    std::string_view head, tail;
  } cases[] = {
      {"AB\x1b"
       "CD",
       4, "AB", ""},  // ESC shows as "^[": not cut to "^"
      {"AB\x1b"
       "CD",
       5, "AB\x1b", ""},  // five bytes, six cells: cut, though the bytes would fit
      {"Cafe\xCC\x81 au lait", 5, "Cafe\xCC\x81", ""},  // e + U+0301 stays one letter
      {"\xE6\x96\x87\xE6\xA1\xA3\xE6\x96\x87", 4, "\xE6\x96\x87", ""},  // 文档文: wide
      {"/d/\xE6\x96\x87\xE6\xA1\xA3\xE6\x96\x87", 6, "", "\xE6\xA1\xA3\xE6\x96\x87"},
      {"/d/a\xFF"
       "b",
       4, "", "b"},  // \xFF is four cells, whole or not at all
      // A Thai cluster stays one cell; an escaped stand-in stays one placeholder.
      {"\u0e01\u0e38\u0e48\u0e01\u0e48x", 2, "\u0e01\u0e38\u0e48", ""},
      {"/d/a\uE05D\uE05Cb", 10, "", "\uE05D\uE05Cb"},
      {"ab\uE05D\uE05Cb", 9, "ab", ""},  // not "ab<U+E05D>" and a backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " in " + std::to_string(c.cols));
    const TitleCut got = CutTitle(c.title, c.cols);
    EXPECT_TRUE(got.cut);
    EXPECT_EQ(got.head, c.head);
    EXPECT_EQ(got.tail, c.tail);
    EXPECT_LE(TextCells(got.head) + 1 + TextCells(got.tail), c.cols);
  }
}

// The drive prefix "C:" is drawn as nothing at a text's start or after a blank or "[", and as
// written elsewhere: a cut's head and tail are each drawn as a text of their own, so what fits is
// what they take as drawn, not what their pieces take one by one.
TEST(CutTitle, ACutFitsAsItsHeadAndTailAreDrawn) {
  using namespace std::string_view_literals;
  const std::string_view titles[] = {
      "xC:/tmp/aaaa/bbbb",
      "TALVERO [C:/usr/C:/share/doc]",
      "C:/a/xC:/b/yC:/c/zC:",
      "[C:/dir] C:/another/dir",
      // Control characters, a NUL, lone and combining marks around drive prefixes.
      "C:\x5C"
      "tmp [C\x06"
      " tmp [C\xE4"
      "~ \x06"
      "\xAD"
      "\xB8"
      "\x00"
      "\xCC"
      "\x81"
      "\x00"
      "\x00"
      "\xE4"
      "\xB8"
      "\xAD"
      "\xCC"
      "\x81"
      "\xC2"
      "/C:/\xCC"
      "\x81"
      "\xEE"
      "\x81"
      "~$"sv,
  };
  for (const std::string_view title : titles) {
    for (int cols = 1; cols <= TextCells(title) + 1; ++cols) {
      SCOPED_TRACE(std::string(title) + " in " + std::to_string(cols));
      const TitleCut got = CutTitle(title, cols);
      if (!got.cut) {
        EXPECT_EQ(got.head, title);
        EXPECT_LE(TextCells(title), cols);
      } else {
        EXPECT_LT(got.head.size() + got.tail.size(), title.size());
        EXPECT_LE(TextCells(got.head) + 1 + TextCells(got.tail), cols);
      }
    }
  }
}

TEST(DrawTitle, DrawsTheMarkAsAPlaceholderBetweenHeadAndTail) {
  Surface s(24, 1, Cell{U'.', Role::Desktop});
  const int used = DrawTitle(s, 2, 0, kTitle, Role::TitleActive, 20, kAttrBold);
  EXPECT_EQ(used, 19);
  EXPECT_EQ(s.ToText(), "..TALVERO [\u2026/doc/apt]...\n");
  EXPECT_EQ(s.at(11, 0).ch, kCutMark);
  EXPECT_EQ(s.at(11, 0).role, Role::Placeholder);
  EXPECT_EQ(s.at(11, 0).attr, kAttrBold);
  EXPECT_EQ(s.at(10, 0).role, Role::TitleActive);
  EXPECT_EQ(s.at(12, 0).role, Role::TitleActive);

  // A title that fits is drawn as DrawText draws it.
  Surface whole(30, 1, Cell{U'.', Role::Desktop});
  EXPECT_EQ(DrawTitle(whole, 0, 0, kTitle, Role::Title, 28), 28);
  EXPECT_EQ(whole.ToText(), std::string(kTitle) + "..\n");
}

// Names and values keep their start: a path's separators change nothing, the mark takes the
// last cell, and no character, placeholder or accent is split by the cut.
TEST(DrawStartKept, KeepsTheStartAndEndsInTheMark) {
  struct Case {
    std::string_view text;
    int cols;
    std::string_view drawn;  // the surface's row, '.' where nothing was drawn
  } cases[] = {
      {"readme.txt", 10, "readme.txt.."},
      {"readme.txt", 9, "readme.t\u2026..."},
      {"usr/share/doc", 8, "usr/sha\u2026...."},
      {"readme", 1, "\u2026..........."},
      {"readme", 0, "............"},
      {"AB\x1b"
       "CD",
       4, "AB\u2026........."},                               // not "AB^" and the mark
      {"Cafe\xCC\x81 au lait", 6, "Caf\u00e9 \u2026......"},  // e + U+0301 stays one letter
      {"\xE6\x96\x87\xE6\xA1\xA3x", 4, "\xE6\x96\x87\u2026........."},  // a wide one whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.cols));
    Surface s(12, 1, Cell{U'.', Role::Desktop});
    const int used = DrawStartKept(s, 0, 0, c.text, Role::Window, c.cols);
    EXPECT_LE(used, c.cols);
    EXPECT_EQ(s.ToText(), std::string(c.drawn) + "\n");
    if (used > 0 && TextCells(c.text) > c.cols) {
      EXPECT_EQ(s.at(used - 1, 0).ch, kCutMark);
      EXPECT_EQ(s.at(used - 1, 0).role, Role::Placeholder);
    }
  }
}

}  // namespace
}  // namespace plat
