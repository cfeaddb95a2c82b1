// The key table behind the help window, the manual page and --help: README's key tables say
// the same, row for row; the help text laid out for any width keeps every word of it and stays
// inside its columns; the wrapping of one text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "controls/help/help_keys.h"
#include "controls/help/help_lines.h"
#include "display/surface.h"

namespace {

using plat::help::HelpLine;
using plat::help::KeyGroups;
using plat::help::LayOutHelp;
using plat::help::WrapText;

struct Table {
  std::string heading;
  std::vector<std::pair<std::string, std::string>> rows;
  bool operator==(const Table&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Table& t) {
  os << "\n## " << t.heading << "\n";
  for (const auto& [keys, does] : t.rows) os << "| " << keys << " | " << does << " |\n";
  return os;
}

std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A markdown cell as the reader reads it: without its code marks.
std::string PlainCell(std::string s) {
  std::erase(s, '`');
  return Trim(s);
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {  // past the leading "|"
    if (line[i] == '|') {
      cells.push_back(PlainCell(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// README's tables headed "| Key | Does |", each with the last sentence of the paragraph before
// it, without its colon, as its heading.
std::vector<Table> ReadmeKeyTables() {
  std::ifstream in(std::string(TALVERO_SOURCE_DIR) + "/README.md");
  EXPECT_TRUE(in) << "cannot read README.md";
  std::vector<Table> tables;
  std::string line, paragraph, lastParagraph;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.starts_with("|")) {
      if (!inTable && line.starts_with("| Key | Does |")) {
        std::string heading = lastParagraph;
        if (const size_t stop = heading.rfind(". "); stop != std::string::npos)
          heading = heading.substr(stop + 2);
        if (heading.ends_with(":")) heading.pop_back();
        tables.push_back(Table{heading, {}});
        inTable = true;
        continue;
      }
      if (inTable && !line.starts_with("|---")) {
        const std::vector<std::string> cells = Cells(line);
        EXPECT_EQ(cells.size(), 2u) << line;
        if (cells.size() == 2) tables.back().rows.emplace_back(cells[0], cells[1]);
      }
      continue;
    }
    inTable = false;
    if (Trim(line).empty()) {
      if (!paragraph.empty()) lastParagraph = paragraph;
      paragraph.clear();
    } else {
      paragraph += paragraph.empty() ? Trim(line) : " " + Trim(line);
    }
  }
  return tables;
}

TEST(HelpTable, ReadmeKeyTablesSayWhatTheHelpWindowShows) {
  std::vector<Table> code;
  for (const plat::help::KeyGroup& g : KeyGroups()) {
    Table t{g.heading, {}};
    for (const plat::help::KeyRow& r : g.rows) t.rows.emplace_back(r.keys, r.does);
    code.push_back(t);
  }
  EXPECT_EQ(ReadmeKeyTables(), code);
}

// The text without its blanks: what a wrap (even one that cuts a word) must keep, in order.
std::string Squeezed(const std::string& s) {
  std::string out = s;
  std::erase(out, ' ');
  return out;
}

// Each column keeps every character of the table, in order, whatever the width; no line leaves
// its column.
TEST(HelpTable, LayoutKeepsEveryWordInsideItsColumns) {
  std::string headings, keys, does;
  for (const plat::help::KeyGroup& g : KeyGroups()) {
    headings += g.heading;
    for (const plat::help::KeyRow& r : g.rows) {
      keys += r.keys;
      does += r.does;
    }
  }
  for (int cols : {1, 7, 20, 40, 54, 78, 120, 400}) {
    SCOPED_TRACE(cols);
    const plat::help::HelpText text = LayOutHelp(cols);
    std::string shownHeadings, shownKeys, shownDoes;
    for (const HelpLine& line : text.lines) {
      if (line.heading) {
        shownHeadings += line.keys;
        EXPECT_LE(plat::TextCells(line.keys), cols) << line.keys;
        continue;
      }
      shownKeys += line.keys;
      shownDoes += line.does;
      EXPECT_LE(plat::TextCells(line.keys), text.doesCol - plat::help::kColumnGap) << line.keys;
      EXPECT_LE(plat::TextCells(line.does), std::max(1, cols - text.doesCol)) << line.does;
    }
    EXPECT_EQ(Squeezed(shownHeadings), Squeezed(headings));
    EXPECT_EQ(Squeezed(shownKeys), Squeezed(keys));
    EXPECT_EQ(Squeezed(shownDoes), Squeezed(does));
  }
}

struct WrapCase {
  const char* name;
  const char* text;
  int cols;
  std::vector<std::string> lines;
};

TEST(HelpTable, WrapText) {
  const WrapCase cases[] = {
      {"fits", "Next window", 20, {"Next window"}},
      {"breaks at the last blank that fits",
       "Move the cursor across",
       10,
       {"Move the", "cursor", "across"}},
      {"exactly full", "abc def", 7, {"abc def"}},
      {"blanks in a row count once", "abc   def", 7, {"abc def"}},
      {"a word longer than the line is cut", "abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
      {"empty", "", 5, {""}},
      {"no room still moves on", "ab", 0, {"a", "b"}},
      {"a wide character is not split",
       "\xE7\x95\x8C\xE7\x95\x8C",
       3,
       {"\xE7\x95\x8C", "\xE7\x95\x8C"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(WrapText(c.text, c.cols), c.lines) << c.name;
}

}  // namespace
