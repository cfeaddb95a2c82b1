// The resource compiler's reader: what a script yields, and how a bad script is reported.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pmapi.h"
#include "resources/rc/script.h"
#include "support/printers.h"

namespace {

using plat::rc::ParseScript;
using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(MenuScript, ReadsMenusItemsAndIcons) {
  const char* text = R"(// a comment
CODEPAGE 850
#define IDM_MORE 0x834
/* a block
   comment */
MENU 2000 LOADONCALL MOVEABLE
BEGIN
  MENUITEM "~View    ", 2001
  MENUITEM SEPARATOR
  SUBMENU "~More", IDM_MORE, MIS_TEXT
  {
    MENUITEM "Off", 2101, MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED | MIA_CHECKED
  }
  SUBMENU "Empty", 2200
  BEGIN
  END
END
ICON 1
ICON 2 "app.ico"
)";
  auto r = ParseScript(text, "good.rc");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.script.menus.size(), 1u);
  const auto& m = r.script.menus[0];
  EXPECT_EQ(m.id, 2000);
  EXPECT_EQ(m.codepage, 850);
  ASSERT_EQ(m.items.size(), 4u);
  EXPECT_EQ(m.items[0].text, "~View    ");  // trailing blanks kept
  EXPECT_EQ(test_support::MisFlags(m.items[0].style),
            test_support::MisFlags(MIS_TEXT));  // the default style
  EXPECT_EQ(test_support::MisFlags(m.items[1].style), test_support::MisFlags(MIS_SEPARATOR));
  EXPECT_EQ(m.items[2].id, 0x834);
  EXPECT_EQ(test_support::MisFlags(m.items[2].style),
            test_support::MisFlags(MIS_TEXT | MIS_SUBMENU));  // SUBMENU adds MIS_SUBMENU
  ASSERT_EQ(m.items[2].children.size(), 1u);
  EXPECT_EQ(test_support::MisFlags(m.items[2].children[0].style),
            test_support::MisFlags(MIS_TEXT | MIS_SYSCOMMAND));
  EXPECT_EQ(test_support::MiaFlags(m.items[2].children[0].attr),
            test_support::MiaFlags(MIA_DISABLED | MIA_CHECKED));
  EXPECT_EQ(test_support::MisFlags(m.items[3].style),
            test_support::MisFlags(MIS_TEXT | MIS_SUBMENU));
  EXPECT_TRUE(m.items[3].children.empty());
  ASSERT_EQ(r.script.icons.size(), 2u);
  EXPECT_EQ(r.script.icons[0].id, 1);
  EXPECT_EQ(r.script.icons[0].name, "");
  EXPECT_EQ(r.script.icons[1].name, "app.ico");
}

TEST(MenuScript, KeepsTextsByteForByte) {
  struct Case {
    const char* literal;
    std::string text;
  } cases[] = {
      {R"("  a  ")", "  a  "},
      {R"("a\\b")", "a\\b"},
      {R"("say ""hi""")", "say \"hi\""},
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("tab\there")", "tab\there"},
      {R"("~~tilde")", "~~tilde"},
      {R"("\xC3\xA9t\xC3\xA9")", "\xC3\xA9t\xC3\xA9"},
      {"\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    std::string script = std::string("MENU 1\nBEGIN\n MENUITEM ") + c.literal + ", 5\nEND\n";
    auto r = ParseScript(script, "t.rc");
    ASSERT_TRUE(r.ok) << c.literal << ": " << r.error;
    EXPECT_EQ(r.script.menus[0].items[0].text, c.text) << c.literal;
  }
}

TEST(MenuScript, ReportsErrorsWithFileAndLine) {
  struct Case {
    std::string_view script;
    const char* report;  // the start of the expected report
  } cases[] = {
      {"MENU 1\nBEGIN\n  MENUITEM \"a\" 5\nEND\n", "bad.rc:3: error: expected ','"},
      {"MENU 1\nBEGIN\n  MENUITEM \"open\n", "bad.rc:3: error: unterminated text"},
      {"MENU 1\nBEGIN\n  MENUITEM \"a\", 5\n",
       "bad.rc:4: error: missing END for the BEGIN at line 2"},
      {"MENU 1\nBEGIN\n  MENUITEM \"a\", NOPE\nEND\n", "bad.rc:3: error: unknown name 'NOPE'"},
      {"MENU 1\nBEGIN\n  MENUITEM \"a\", 70000\nEND\n",
       "bad.rc:3: error: the item's id 70000 is out of range"},
      {"MENU 1\nBEGIN\n  MENUITEM \"a\", 5\n  MENUITEM \"b\", 5\nEND\n",
       "bad.rc:4: error: item id 5 is used twice"},
      {"MENU 1\nBEGIN\nEND\nMENU 1\nBEGIN\nEND\n",
       "bad.rc:4: error: menu 1 is already defined at line 1"},
      {"MENU 0\nBEGIN\nEND\n", "bad.rc:1: error: a menu id must not be 0"},
      {"MENU 1\nBEGIN\n  MENUITEM \"a\\q\", 5\nEND\n", "bad.rc:3: error: unknown escape"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\\x00\", 5\nEND\n",
       "bad.rc:3: error: a text may not contain a zero byte"},
      // A raw zero byte is refused as its escape is: the menu would show the text cut there.
      {"MENU 1\nBEGIN\n  MENUITEM \"Open\0 all\", 5\nEND\n"sv,
       "bad.rc:3: error: a text may not contain a zero byte"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\0\", 5\nEND\n"sv,
       "bad.rc:3: error: a text may not contain a zero byte"},
      {"ICON 1 \"a.ico\0.png\"\n"sv, "bad.rc:1: error: a text may not contain a zero byte"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\xFF\", 5\nEND\n", "bad.rc:3: error: text is not valid UTF-8"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\xC1\xA1\", 5\nEND\n",  // an overlong 'a'
       "bad.rc:3: error: text is not valid UTF-8"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\xED\xA0\x80\", 5\nEND\n",  // a surrogate
       "bad.rc:3: error: text is not valid UTF-8"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\xF4\x90\x80\x80\", 5\nEND\n",  // above U+10FFFF
       "bad.rc:3: error: text is not valid UTF-8"},
      {"MENU 1\nBEGIN\n  MENUITEM \"\xE2\x82\", 5\nEND\n",  // a cut sequence
       "bad.rc:3: error: text is not valid UTF-8"},
      {"MENU 1\nBEGIN\n  MENUITEM \"a\", 5, MIS_SUBMENU\nEND\n",
       "bad.rc:3: error: MENUITEM cannot have MIS_SUBMENU"},
      {"MENU 1\nBEGIN\n  ITEM \"a\", 5\nEND\n",
       "bad.rc:3: error: expected MENUITEM, SUBMENU or END"},
      {"\n\nDIALOG 1\n", "bad.rc:3: error: expected MENU, ICON, CODEPAGE or #define"},
      {"MENU 1\n  MENUITEM \"a\", 5\n", "bad.rc:2: error: expected BEGIN"},
      {"#include \"x.h\"\n", "bad.rc:1: error: #include is not supported"},
      {"#define A 1\n#define A 2\n", "bad.rc:2: error: 'A' is already defined"},
      {"/* open\n\n", "bad.rc:1: error: unterminated comment"},
      {"MENU 1 @\n", "bad.rc:1: error: unexpected character '@'"},
      {"MENU 12x\n", "bad.rc:1: error: malformed number '12x'"},
      {"ICON 3\nICON 3\n", "bad.rc:2: error: icon 3 is already defined at line 1"},
  };
  for (const Case& c : cases) {
    auto r = ParseScript(c.script, "bad.rc");
    EXPECT_FALSE(r.ok) << c.script;
    EXPECT_EQ(r.error.rfind(c.report, 0), 0u) << "script:\n" << c.script << "report: " << r.error;
  }
}

// `levels` submenus, each inside the one before, one per line: the n-th stands on line n + 2.
std::string NestedSubmenus(int levels) {
  std::string script = "MENU 1\nBEGIN\n";
  for (int i = 0; i < levels; ++i) script += "SUBMENU \"s\", 0 BEGIN\n";
  for (int i = 0; i < levels; ++i) script += "END\n";
  return script + "END\n";
}

TEST(MenuScript, BoundsTheNestingOfSubmenus) {
  const int limit = plat::rc::kMaxSubmenuDepth;
  const std::string tooDeep = "deep.rc:" + std::to_string(limit + 3) +
                              ": error: submenus nested deeper than " + std::to_string(limit) +
                              " levels";
  struct Case {
    int levels;
    std::string report;  // empty: the script is read
  } cases[] = {
      {limit, ""},
      {limit + 1, tooDeep},
      {100000, tooDeep},  // deeper than the stack holds, read by recursion without a bound
  };
  for (const Case& c : cases) {
    auto r = ParseScript(NestedSubmenus(c.levels), "deep.rc");
    EXPECT_EQ(r.error, c.report) << c.levels << " levels";
    EXPECT_EQ(r.ok, c.report.empty()) << c.levels << " levels";
  }
  auto r = ParseScript(NestedSubmenus(limit), "deep.rc");
  ASSERT_TRUE(r.ok) << r.error;
  const plat::rc::Item* item = &r.script.menus[0].items[0];
  for (int depth = 1; depth < limit; ++depth) {
    ASSERT_EQ(item->children.size(), 1u) << "level " << depth;
    item = &item->children[0];
  }
  EXPECT_TRUE(item->children.empty());
}

// The script's name heads the generated source in a comment. Whatever bytes it holds, the
// comment stays one line and the source goes on with its include.
TEST(MenuScript, GeneratedSourceNamesTheScriptInOneCommentLine) {
  struct Case {
    std::string name;
    std::string shown;  // the name as the comment shows it
  } cases[] = {
      {"resources/talvero.rc", "resources/talvero.rc"},
      {"evil.rc\nint injected = 1;\n//", "evil.rc\\x0Aint injected = 1;\\x0A//"},
      {"a\rint injected = 1;", "a\\x0Dint injected = 1;"},
      {"dir\\", "dir\\\\"},  // a backslash at a line's end would continue the comment
      {"\xC3\xA9t\xC3\xA9.rc", "\\xC3\\xA9t\\xC3\\xA9.rc"},
      {"t\x1B]0;title\x07\x7F.rc", "t\\x1B]0;title\\x07\\x7F.rc"},
      {"nul\0.rc"s, "nul\\x00.rc"},
  };
  auto r = ParseScript("MENU 7\nBEGIN\n MENUITEM \"a\", 8\nEND\n", "gen.rc");
  ASSERT_TRUE(r.ok) << r.error;
  for (const Case& c : cases) {
    std::string src = plat::rc::EmitCpp(r.script, c.name);
    const std::string head = "// Generated by talvero_rc from " + c.shown + ". Do not edit.\n" +
                             "#include \"resources/runtime/resource_table.h\"\n";
    EXPECT_EQ(src.substr(0, head.size()), head) << c.shown;
    EXPECT_EQ(src.find("\nint injected"), std::string::npos) << src;
  }
}

TEST(MenuScript, GeneratedSourceRegistersEveryTable) {
  auto r = ParseScript("MENU 7\nBEGIN\n SUBMENU \"s\\\"q\\\\\", 8\n BEGIN\n END\nEND\nICON 1\n",
                       "gen.rc");
  ASSERT_TRUE(r.ok) << r.error;
  std::string src = plat::rc::EmitCpp(r.script, "gen.rc");
  EXPECT_NE(src.find("RegisterScript(kScript)"), std::string::npos);
  EXPECT_NE(src.find(R"("s\"q\\")"), std::string::npos) << src;  // quote and backslash escaped
  EXPECT_NE(src.find("{7, 0, kItems0, 1}"), std::string::npos) << src;
  EXPECT_NE(src.find("{1, \"\"}"), std::string::npos) << src;
}

}  // namespace
