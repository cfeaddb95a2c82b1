// The search pattern: "*", "?", and the ".*" that also matches names without an extension.
#include "kernel/wildcard.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(SearchPattern, MatchesAsTheSearchPromises) {
  const PatternCase cases[] = {
      {"*.*", "file.txt", true},
      {"*.*", "README", true},  // every name, also one without a dot
      {"*.*", ".hidden", true},
      {"*.*", ".", true},
      {"*", "anything at all", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "A.TXT", false},  // host names differ by case, so patterns do too
      {"README.*", "README", true},
      {"README.*", "README.md", true},
      {"README.*", "READMEX", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c",
       "a\xc3\xa9"
       "c",
       true},  // "?" is one character, not one byte
      {"a?c",
       "a\xff"
       "c",
       true},  // or one byte that is no character
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
      {"exact", "exact", true},
      {"exact", "exactly", false},
      {"[ab]", "a", false},  // brackets are ordinary characters
      {"[ab]", "[ab]", true},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::kernel::MatchesPattern(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

// A pattern that matches every name lets a listing skip its names; it must match each of them.
TEST(SearchPattern, KnowsWhichPatternsMatchEveryName) {
  const std::pair<const char*, bool> cases[] = {
      {"*", true},      {"*.*", true}, {"**", true},     {"**.*", true},
      {".*", false},    {"*.", false}, {"*.txt", false}, {"?*", false},
      {"*.*.*", false}, {"", false},   {"*.**", false},  {"a*", false},
  };
  const char* names[] = {"file.txt", "README", ".hidden", ".", "..", "a", "x.y.z", "\xEE\x81\x9C"};
  for (const auto& [pattern, every] : cases) {
    EXPECT_EQ(plat::kernel::MatchesEveryName(pattern), every) << "pattern \"" << pattern << "\"";
    if (!every) continue;
    for (const char* name : names) {
      EXPECT_TRUE(plat::kernel::MatchesPattern(pattern, name))
          << "pattern \"" << pattern << "\" name \"" << name << "\"";
    }
  }
}

}  // namespace
