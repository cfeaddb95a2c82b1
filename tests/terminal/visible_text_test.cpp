// Held standard error made visible for a terminal: every byte that could act on the terminal, or
// hide from the reader, is written as the placeholder the desktop draws for it; the rest as it
// stands, in whatever pieces the text arrives.
#include "display/terminal/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Append(void* ctx, const char* bytes, size_t n) {
  static_cast<std::string*>(ctx)->append(bytes, n);
}

// The text fed in pieces cut at `cuts` (ascending offsets), as reads of a held file come: what
// a call leaves is read again with the next piece, after the byte it took last.
std::string Visible(std::string_view text, std::initializer_list<size_t> cuts = {}) {
  std::string out, carry;
  char before = '\n';
  size_t from = 0;
  for (size_t cut : cuts) {
    carry.append(text.substr(from, cut - from));
    const size_t used = plat::term::WriteVisible(carry, false, Append, &out, before);
    if (used > 0) before = carry[used - 1];
    carry.erase(0, used);
    from = cut;
  }
  carry.append(text.substr(from));
  EXPECT_EQ(plat::term::WriteVisible(carry, true, Append, &out, before), carry.size());
  return out;
}

TEST(VisibleText, WhatCouldActOnTheTerminalIsWrittenAsItsPlaceholder) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain report", "\ncannot read /tmp/a b: denied", "\ncannot read /tmp/a b: denied"},
      {"line ends and tabs stay", "one\ttwo\nthree\n", "one\ttwo\nthree\n"},
      {"UTF-8 as it is", "日本語 café ÿ", "日本語 café ÿ"},
      {"title sequence", "x\x1b]2;PWNED\ay", "x^[]2;PWNED^Gy"},
      {"alternate screen", "\x1b[?1049h", "^[[?1049h"},
      {"carriage return and DEL", "ok\rFAKE\x7f", "ok^MFAKE^?"},
      {"a byte that is not UTF-8",
       "a\xff"
       "b\xc3",
       "a\\xFFb\\xC3"},
      {"a raw C1 byte",
       "\x9b"
       "31m",
       "\\x9B31m"},
      {"C1 control as UTF-8",
       "\xc2\x9b"
       "31m",
       "<U+009B>31m"},
      {"bidi override and mark", "a\u202eb\u200e", "a<U+202E>b<U+200E>"},
      {"zero-width space", "dup\u200b", "dup<U+200B>"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"supplementary private use", "\U0010FFFD", "<U+10FFFD>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(c.text), c.shown) << c.name;
  }
}

// Paths as the desktop draws them: the program's separator as "/", the drive prefix where a path
// begins as nothing, a host name's backslash as "\\", its escaped characters as placeholders.
TEST(VisibleText, PathsAreWrittenAsTheDesktopDrawsThem) {
  const std::string S = "\xee\x81\x9c";  // the stand-in for a backslash of a host name
  const std::string E = "\xee\x81\x9d";  // the name escape
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"a report", "DosMove of C:\\a to C:\\b failed!", "DosMove of /a to /b failed!"},
      {"at the start", "C:\\tmp\\x", "/tmp/x"},
      {"after a bracket", "[C:\\x]", "[/x]"},
      {"after a line end", "one\nC:\\x", "one\n/x"},
      {"inside a word", "xC:\\y", "xC:/y"},
      {"the drive alone", "read C: done", "read C: done"},
      {"the drive at the very end", "read C:", "read C:"},
      {"a host name's backslash", "/p\\a" + S + "b", "/p/a\\b"},
      {"a host name's own stand-in", "a" + E + S, "a<U+E05C>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(c.text), c.shown) << c.name;
  }
}

TEST(VisibleText, TheSameWhereverTheTextIsCut) {
  const std::string text =
      "é\x1b[2J日\xe2\x80\x8e\xf0\x9f\x98\x80\xff end [C:\\a\nC:\\b xC:\\c"
      "\xee\x81\x9d\xee\x81\x9c C:";
  const std::string whole = Visible(text);
  EXPECT_EQ(whole, "é^[[2J日<U+200E>😀\\xFF end [/a\n/b xC:/c<U+E05C> C:");
  for (size_t a = 1; a < text.size(); ++a) {
    for (size_t b = a; b < text.size(); ++b) {
      ASSERT_EQ(Visible(text, {a, b}), whole) << "cut at " << a << " and " << b;
    }
  }
}

TEST(VisibleText, ASequenceCutAtTheEndIsEscapedWhenNothingFollows) {
  std::string out;
  EXPECT_EQ(plat::term::WriteVisible("ab\xe6\x97", false, Append, &out), 2u) << "held back";
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(plat::term::WriteVisible("\xe6\x97", true, Append, &out), 2u);
  EXPECT_EQ(out, "ab\\xE6\\x97");
}

}  // namespace
