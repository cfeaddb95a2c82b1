// The mapping between host names and kernel names: both ways, one-to-one, always fitting an
// entry, and every name that no host name gives refused.
#include "kernel/names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel/find_entry.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::TempTree;
using plat::kernel::HostNameFromKernel;
using plat::kernel::IsOwnKernelName;
using plat::kernel::KernelNameFromHost;
using plat::kernel::kMaxEntryName;

// S stands in a kernel name for a host backslash. E goes before an S, E or M that the host name
// already contains, so the way back can tell such a character from one the mapping put there. M
// marks a name shortened to fit an entry. The tests join these strings with plain text to spell
// the expected names.
const std::string S = plat::kBackslashStandInUtf8;  // host "\"
const std::string E = plat::kNameEscapeUtf8;
const std::string M = plat::kAbbreviationMarkUtf8;
constexpr APIRET kOk = NO_ERROR;

struct Case {
  const char* what;
  std::string host;
  std::string kernel;
};

// An escape covers only the character right after it. Host E then S therefore becomes E E E S, one
// escape for each, and host S then backslash becomes E S S, where the second S is unescaped and
// reads back as the backslash.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain", "plain.txt", "plain.txt"},
      {"backslash", "x\\y", "x" + S + "y"},
      {"the stand-in itself", "x" + S + "y", "x" + E + S + "y"},
      {"the escape itself", "x" + E + "y", "x" + E + E + "y"},
      {"the abbreviation mark", "x" + M + "y", "x" + E + M + "y"},
      {"a backslash before the stand-in", "\\" + S, S + E + S},
      {"the stand-in before a backslash", S + "\\", E + S + S},
      {"escape and stand-in", E + S, E + E + E + S},
      {"invalid UTF-8 is kept", "bad\xff\xee\x81", "bad\xff\xee\x81"},
      {"a cut stand-in is no stand-in", "a\xee\x81", "a\xee\x81"},
      {"a neighbour of the stand-in", "a\xee\x81\x9b", "a\xee\x81\x9b"},
      {"control bytes are kept", "esc\x1b[1m", "esc\x1b[1m"},
  };
  return cases;
}

TEST(NameMapping, HostNamesBecomeKernelNamesAndBack) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(KernelNameFromHost(c.host), c.kernel) << c.what;
    std::string host;
    ASSERT_EQ(HostNameFromKernel("", c.kernel, &host), kOk) << c.what;
    EXPECT_EQ(host, c.host) << c.what;
    // A name is its own kernel name exactly when the mapping leaves it unchanged: true for
    // "plain.txt", false for a name with a backslash or an S in it.
    EXPECT_EQ(IsOwnKernelName(c.host), c.host == c.kernel) << c.what;
  }
}

TEST(NameMapping, NoTwoHostNamesShareAKernelName) {
  // Every string of up to three pieces from an alphabet of the characters the mapping handles:
  // the escape rules would show a clash here first.
  const std::vector<std::string> pieces = {"\\", S, E, M, "a", "\xee", "\x81", "\x9c"};
  std::vector<std::string> names = {""};
  for (int len = 0; len < 3; ++len) {
    // The count is taken before the inner loop because names grows inside it. The size goes from 1
    // to 9, 81 and 729, with repeats, since each round also extends the shorter names again.
    const size_t n = names.size();
    for (size_t i = 0; i < n; ++i) {
      for (const std::string& p : pieces) names.push_back(names[i] + p);
    }
  }
  // The set drops the repeats, so a failed insert below is a real clash between different host
  // names. The empty name at the front is skipped.
  std::set<std::string> hosts(names.begin() + 1, names.end());
  std::set<std::string> kernels;
  for (const std::string& h : hosts) {
    const std::string k = KernelNameFromHost(h);
    EXPECT_TRUE(kernels.insert(k).second) << "two host names give " << k;
    std::string back;
    ASSERT_EQ(HostNameFromKernel("", k, &back), kOk);
    EXPECT_EQ(back, h);
  }
}

// An escape is valid only before S, E or M. A name that ends in one, or has one before an ordinary
// character, is refused and the output string stays untouched.
TEST(NameMapping, NamesNoHostNameGivesAreRefused) {
  for (const std::string& kernel : {E, "x" + E, E + "x", E + "\\", "x" + E + "\xee\x81\x9b"}) {
    std::string host = "unchanged";
    EXPECT_EQ(HostNameFromKernel("", kernel, &host), static_cast<APIRET>(ERROR_INVALID_NAME));
    EXPECT_EQ(host, "unchanged");
  }
}

// Host names of the longest length whose kernel forms would pass an entry's 255 bytes.
struct LongCase {
  const char* what;
  std::string host;
};

const std::vector<LongCase>& LongCases() {
  static const std::vector<LongCase> cases = {
      {"one backslash", std::string(127, 'a') + "\\" + std::string(127, 'b')},
      {"another at the end", std::string(127, 'a') + "\\" + std::string(126, 'b') + "c"},
      {"all backslashes", std::string(255, '\\')},
      {"stand-ins", S + std::string(252, 's')},
      {"wide characters cut whole", "\\" +
                                        [] {
                                          std::string s;
                                          for (int i = 0; i < 84; ++i)
                                            s += "\xe6\x97\xa5";  // U+65E5, three bytes each
                                          return s;
                                        }() +
                                        "z"},
  };
  return cases;
}

TEST(NameMapping, LongNamesAreAbbreviatedToFitAnEntry) {
  std::set<std::string> seen;
  for (const LongCase& c : LongCases()) {
    ASSERT_LE(c.host.size(), kMaxEntryName) << c.what;
    const std::string k = KernelNameFromHost(c.host);
    EXPECT_LE(k.size(), kMaxEntryName) << c.what;
    // No host name in the table contains M, so the one found here is the abbreviation's own.
    EXPECT_NE(k.find(M), std::string::npos) << c.what;
    EXPECT_TRUE(seen.insert(k).second) << c.what;
    // The part before the mark is the start of the full kernel form, cut between characters.
    const std::string prefix = k.substr(0, k.find(M));
    std::string host;
    ASSERT_EQ(HostNameFromKernel("", prefix, &host), kOk) << c.what;
    EXPECT_EQ(c.host.compare(0, host.size(), host), 0) << c.what;
  }
}

TEST(NameMapping, AnAbbreviatedNameLeadsToItsOwnEntry) {
  TempTree t;
  for (const LongCase& c : LongCases()) t.File(c.host, c.what);
  t.File("plain");
  for (const LongCase& c : LongCases()) {
    std::string host;
    // The kernel name no longer holds the whole host name, so the entry has to be found among
    // those of the directory.
    ASSERT_EQ(HostNameFromKernel(t.root(), KernelNameFromHost(c.host), &host), kOk) << c.what;
    EXPECT_EQ(host, c.host) << c.what;
  }
  // An abbreviation no name of the directory gives names nothing, not a neighbour.
  std::string host = "unchanged";
  const std::string k = KernelNameFromHost(LongCases()[0].host);
  // Only the last character changes, so the name is still well formed and its start still fits a
  // real entry. That is why the answer is "not found" and not "invalid name".
  const std::string other = k.substr(0, k.size() - 1) + (k.back() == '0' ? "1" : "0");
  EXPECT_EQ(HostNameFromKernel(t.root(), other, &host), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(host, "unchanged");
}

}  // namespace
