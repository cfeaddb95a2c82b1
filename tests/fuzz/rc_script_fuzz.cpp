// The resource compiler's reader and writer on arbitrary scripts and script names.
//
// The input's first byte is the length of the script's name (the bytes after it), the rest is
// the script. Checked:
//   - a script is read or refused, never crashes the reader; a refusal is one report,
//     "name:line: error: message" with the line inside the script;
//   - what is read keeps the language's promises: submenus no deeper than kMaxSubmenuDepth, texts
//     of valid UTF-8 without a zero byte, no item id (but 0) twice in a menu;
//   - the generated source starts with its one comment line naming the script, whatever bytes
//     the name holds, followed by its include.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/utf8.h"
#include "fuzz_check.h"
#include "pmapi.h"
#include "resources/rc/script.h"

namespace {

using plat::rc::Item;

void CheckText(const std::string& text) {
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(plat::utf8::IsValid(text));
}

void CheckItems(const std::vector<Item>& items, int depth, std::set<uint16_t>& ids) {
  FUZZ_CHECK(depth <= plat::rc::kMaxSubmenuDepth);
  for (const Item& item : items) {
    CheckText(item.text);
    if (item.id != 0) FUZZ_CHECK(ids.insert(item.id).second);
    FUZZ_CHECK(item.children.empty() || (item.style & MIS_SUBMENU));
    CheckItems(item.children, depth + 1, ids);
  }
}

// The line number in "name:line: error: ..." after the name, or -1.
int ReportedLine(std::string_view report, std::string_view name) {
  if (report.substr(0, name.size()) != name || report.size() <= name.size() + 1 ||
      report[name.size()] != ':') {
    return -1;
  }
  int line = 0;
  size_t i = name.size() + 1;
  for (; i < report.size() && report[i] >= '0' && report[i] <= '9'; ++i) {
    if (line > 100000000) return -1;
    line = line * 10 + (report[i] - '0');
  }
  return report.substr(i, 9) == ": error: " ? line : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nameLen = std::min<size_t>(static_cast<unsigned char>(input[0]) & 31, size - 1);
  const std::string_view name = input.substr(1, nameLen);
  const std::string_view script = input.substr(1 + nameLen);

  const plat::rc::ParseResult r = plat::rc::ParseScript(script, "fuzz.rc");
  if (!r.ok) {
    const int line = ReportedLine(r.error, "fuzz.rc");
    FUZZ_CHECK(line >= 1);
    const auto lines = 1 + std::count(script.begin(), script.end(), '\n');
    FUZZ_CHECK(line <= lines);
    return 0;
  }
  FUZZ_CHECK(r.error.empty());
  for (const plat::rc::Menu& menu : r.script.menus) {
    std::set<uint16_t> ids;
    CheckItems(menu.items, 0, ids);
  }
  for (const plat::rc::Icon& icon : r.script.icons) CheckText(icon.name);

  const std::string source = plat::rc::EmitCpp(r.script, name);
  const size_t firstLineEnd = source.find('\n');
  FUZZ_CHECK(firstLineEnd != std::string::npos);
  const std::string_view first = std::string_view(source).substr(0, firstLineEnd);
  FUZZ_CHECK(first.substr(0, 3) == "// ");
  FUZZ_CHECK(first.back() != '\\');
  for (char c : first) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
  const std::string_view include = "\n#include \"resources/runtime/resource_table.h\"\n";
  FUZZ_CHECK(std::string_view(source).substr(firstLineEnd, include.size()) == include);
  return 0;
}
