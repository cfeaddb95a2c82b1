// The desktop's own command line (DeskOptions): only the exact words "--help", "--version" and
// "--", and only as the first argument, are the desktop's; every other argument reaches the
// program as it came. The usage carries the keys F1 shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "controls/help/command_line.h"
#include "controls/help/help_keys.h"
#include "pmapi.h"

namespace {

struct OptionCase {
  const char* name;
  std::vector<std::string> args;  // after the program's name
  BOOL runs;                      // DeskOptions lets the program start
  std::vector<std::string> left;  // what the program gets after its name
  std::string out;                // "usage", "version" or "" for standard output
};

TEST(DeskOptions, OnlyTheExactWordsFirstAreOptions) {
  const OptionCase cases[] = {
      {"no argument", {}, TRUE, {}, ""},
      {"a directory", {"/tmp"}, TRUE, {"/tmp"}, ""},
      {"-- before a name beginning with -", {"--", "-dir"}, TRUE, {"-dir"}, ""},
      {"-- before --help", {"--", "--help"}, TRUE, {"--help"}, ""},
      {"-- alone", {"--"}, TRUE, {}, ""},
      {"-- only once", {"--", "--", "x"}, TRUE, {"--", "x"}, ""},
      {"--help", {"--help"}, FALSE, {}, "usage"},
      {"--version", {"--version"}, FALSE, {}, "version"},
      {"--help first of several", {"--help", "/tmp"}, FALSE, {}, "usage"},
      {"not first", {"/tmp", "--help"}, TRUE, {"/tmp", "--help"}, ""},
      {"another case", {"--HELP"}, TRUE, {"--HELP"}, ""},
      {"a prefix", {"--hel"}, TRUE, {"--hel"}, ""},
      {"longer", {"--helpme"}, TRUE, {"--helpme"}, ""},
      {"a short option", {"-h"}, TRUE, {"-h"}, ""},
      {"a single dash", {"-"}, TRUE, {"-"}, ""},
      {"--version=1", {"--version=1"}, TRUE, {"--version=1"}, ""},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> storage = {"talvero"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    int exitStatus = -1;
    testing::internal::CaptureStdout();
    const BOOL runs = DeskOptions(&argc, argv.data(), &exitStatus);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(exitStatus, 0);
    if (c.out == "usage") {
      EXPECT_EQ(out, plat::help::UsageText());
    } else if (c.out == "version") {
      EXPECT_EQ(out, plat::help::VersionText());
    } else {
      EXPECT_EQ(out, "");
    }
    if (!runs) continue;
    ASSERT_EQ(argc, static_cast<int>(c.left.size()) + 1);
    EXPECT_STREQ(argv[0], "talvero");
    for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(argv[i + 1], c.left[i]);
    EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);  // still ends as main's argv does
  }
}

TEST(DeskOptions, UsageNamesTheArgumentTheKeysAndTheDocs) {
  const std::string usage = plat::help::UsageText();
  EXPECT_TRUE(usage.starts_with("Usage: talvero [DIRECTORY]\n")) << usage;
  EXPECT_NE(usage.find("talvero -- DIRECTORY"), std::string::npos);
  EXPECT_NE(usage.find("man talvero"), std::string::npos);
  for (const plat::help::KeyGroup& g : plat::help::KeyGroups()) {
    EXPECT_NE(usage.find(std::string("\n") + g.heading + "\n"), std::string::npos) << g.heading;
    // Each row begins a line of its own, indented, with (the start of) its keys.
    for (const plat::help::KeyRow& r : g.rows) {
      const std::string keys = r.keys;
      const std::string start = "\n  " + keys.substr(0, keys.find(' '));
      EXPECT_NE(usage.find(start), std::string::npos) << r.keys;
    }
  }
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(plat::help::VersionText(), "talvero " TALVERO_VERSION "\n");
}

}  // namespace
