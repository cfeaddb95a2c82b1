// ASCII stand-ins for a terminal whose locale is not UTF-8: each keeps its cell and as much of
// its meaning as ASCII can carry.
#include <string_view>

#include "display/terminal/screen_writer.h"

namespace plat::term {

namespace {

struct StandIn {
  std::u32string_view chars;
  char ascii;
};

// Light, heavy, dashed and double lines of the box-drawing block; corners, tees and crosses
// (the rest of the block) become '+'.
constexpr StandIn kStandIns[] = {
    {U"\u2500\u2501\u2504\u2505\u2508\u2509\u254C\u254D\u2550\u2574\u2576\u2578\u257A\u257C\u257E"
     U"\u2013\u2014\u2212",
     '-'},
    {U"\u2502\u2503\u2506\u2507\u250A\u250B\u254E\u254F\u2551\u2575\u2577\u2579\u257B\u257D\u257F",
     '|'},
    {U"\u2190\u25C0\u25C2\u25C4\u00AB\u2039", '<'},
    {U"\u2192\u25B6\u25B8\u25BA\u00BB\u203A", '>'},
    {U"\u2191\u25B2\u25B4", '^'},
    {U"\u2193\u25BC\u25BE", 'v'},
    {U"\u2022\u25CF\u25CB\u25A0\u25A1\u2713\u2714\u00B7\u2219", '*'},
    {U"\u2026", '.'},
    {U"\u2591", ':'},  // a scroll bar's trough, apart from its thumb (a full block: '#')
    {U"\u2018\u2019", '\''},
    {U"\u201C\u201D", '"'},
    {U"\u00A0", ' '},
};

}  // namespace

char AsciiStandIn(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  for (const StandIn& s : kStandIns) {
    if (s.chars.find(ch) != std::u32string_view::npos) return s.ascii;
  }
  if (ch >= 0x2500 && ch <= 0x257F) return '+';
  if (ch >= 0x2580 && ch <= 0x259F) return '#';  // blocks and shades
  return '?';
}

}  // namespace plat::term
