// Safe text: the one road by which file names, titles and reports reach a surface.
//
// Each unit of the text (a code point, or a byte that is not UTF-8) becomes either itself or a
// short visible placeholder drawn in Role::Placeholder:
//   C0 control or DEL      ^@ .. ^_, ^?          (ESC is ^[, so an escape sequence shows as text)
//   byte that is not UTF-8 \xFF                  (two upper-case hex digits per byte)
//   C1 control, bidi control, invisible or zero-width format character, noncharacter,
//   variation selector, private-use character, combining mark with nothing to combine with
//                          <U+200B>              (four to six upper-case hex digits)
// Paths read as on the host: "/" and "\" both separate the parts of a path here, so the
// program's "\" is drawn as "/" (the way a code page may give a byte another glyph: the text
// keeps its "\"), and the platform's stand-in for a backslash inside a host name is drawn as the
// "\" it stands for. The edit field draws a name's real characters instead (DrawEditText): there
// the program's "\" is a "\" as well, since that is what the user typed or will type.
// A combining mark that follows a Latin letter it has a precomposed form with is drawn as that
// form, so that names written decomposed still read naturally.
#include <algorithm>
#include <iterator>

#include "display/surface.h"
#include "display/utf8.h"
#include "kernel/names.h"

namespace plat {

namespace {

struct Range {
  char32_t lo, hi;
};

// Characters that show nothing, or change how other characters show, and so could make two
// names look alike or make a name look like another: always drawn as <U+XXXX>.
constexpr Range kInvisible[] = {
    {0x0080, 0x009F},     // C1 controls
    {0x00AD, 0x00AD},     // soft hyphen
    {0x034F, 0x034F},     // combining grapheme joiner
    {0x061C, 0x061C},     // Arabic letter mark
    {0x115F, 0x1160},     // Hangul fillers
    {0x17B4, 0x17B5},     // Khmer inherent vowels
    {0x180B, 0x180F},     // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},     // zero-width space, joiners, directional marks
    {0x2028, 0x202E},     // line and paragraph separators, bidi embeddings and overrides
    {0x2060, 0x206F},     // word joiner, invisible operators, bidi isolates, deprecated formats
    {0x3164, 0x3164},     // Hangul filler
    {0xE000, 0xF8FF},     // private use: most fonts show nothing (the backslash stand-in aside)
    {0xFDD0, 0xFDEF},     // noncharacters
    {0xFE00, 0xFE0F},     // variation selectors
    {0xFEFF, 0xFEFF},     // zero-width no-break space (byte order mark)
    {0xFFA0, 0xFFA0},     // halfwidth Hangul filler
    {0xFFF0, 0xFFFB},     // unassigned specials, interlinear annotation
    {0x1BCA0, 0x1BCA3},   // shorthand format controls
    {0x1D173, 0x1D17A},   // musical format controls
    {0xE0000, 0xE0FFF},   // tags, variation selectors supplement
    {0xF0000, 0x10FFFF},  // supplementary private use planes
};

bool IsInvisible(char32_t cp) {
  if ((cp & 0xFFFE) == 0xFFFE) return true;  // U+xxFFFE and U+xxFFFF of every plane
  const Range* it = std::upper_bound(std::begin(kInvisible), std::end(kInvisible), cp,
                                     [](char32_t c, const Range& r) { return c < r.lo; });
  return it != std::begin(kInvisible) && cp <= std::prev(it)->hi;
}

struct Composition {
  char32_t base, mark, result;
};

// Latin letters with the marks that decomposed names use most.
constexpr Composition kCompositions[] = {
    {'A', 0x300, 0xC0},  {'E', 0x300, 0xC8},  {'I', 0x300, 0xCC},  {'O', 0x300, 0xD2},
    {'U', 0x300, 0xD9},  {'a', 0x300, 0xE0},  {'e', 0x300, 0xE8},  {'i', 0x300, 0xEC},
    {'o', 0x300, 0xF2},  {'u', 0x300, 0xF9},  {'A', 0x301, 0xC1},  {'C', 0x301, 0x106},
    {'E', 0x301, 0xC9},  {'I', 0x301, 0xCD},  {'N', 0x301, 0x143}, {'O', 0x301, 0xD3},
    {'S', 0x301, 0x15A}, {'U', 0x301, 0xDA},  {'Y', 0x301, 0xDD},  {'Z', 0x301, 0x179},
    {'a', 0x301, 0xE1},  {'c', 0x301, 0x107}, {'e', 0x301, 0xE9},  {'i', 0x301, 0xED},
    {'n', 0x301, 0x144}, {'o', 0x301, 0xF3},  {'s', 0x301, 0x15B}, {'u', 0x301, 0xFA},
    {'y', 0x301, 0xFD},  {'z', 0x301, 0x17A}, {'A', 0x302, 0xC2},  {'E', 0x302, 0xCA},
    {'I', 0x302, 0xCE},  {'O', 0x302, 0xD4},  {'U', 0x302, 0xDB},  {'a', 0x302, 0xE2},
    {'e', 0x302, 0xEA},  {'i', 0x302, 0xEE},  {'o', 0x302, 0xF4},  {'u', 0x302, 0xFB},
    {'A', 0x303, 0xC3},  {'N', 0x303, 0xD1},  {'O', 0x303, 0xD5},  {'a', 0x303, 0xE3},
    {'n', 0x303, 0xF1},  {'o', 0x303, 0xF5},  {'A', 0x308, 0xC4},  {'E', 0x308, 0xCB},
    {'I', 0x308, 0xCF},  {'O', 0x308, 0xD6},  {'U', 0x308, 0xDC},  {'Y', 0x308, 0x178},
    {'a', 0x308, 0xE4},  {'e', 0x308, 0xEB},  {'i', 0x308, 0xEF},  {'o', 0x308, 0xF6},
    {'u', 0x308, 0xFC},  {'y', 0x308, 0xFF},  {'A', 0x30A, 0xC5},  {'U', 0x30A, 0x16E},
    {'a', 0x30A, 0xE5},  {'u', 0x30A, 0x16F}, {'C', 0x30C, 0x10C}, {'D', 0x30C, 0x10E},
    {'E', 0x30C, 0x11A}, {'N', 0x30C, 0x147}, {'R', 0x30C, 0x158}, {'S', 0x30C, 0x160},
    {'T', 0x30C, 0x164}, {'Z', 0x30C, 0x17D}, {'c', 0x30C, 0x10D}, {'d', 0x30C, 0x10F},
    {'e', 0x30C, 0x11B}, {'n', 0x30C, 0x148}, {'r', 0x30C, 0x159}, {'s', 0x30C, 0x161},
    {'t', 0x30C, 0x165}, {'z', 0x30C, 0x17E}, {'C', 0x327, 0xC7},  {'c', 0x327, 0xE7},
};

char32_t Compose(char32_t base, char32_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.result;
  }
  return 0;
}

// What one unit of text looks like: a character in the caller's role, or a placeholder text.
struct Glyph {
  char32_t ch = 0;     // set for an ordinary character
  char text[16] = {};  // set for a placeholder
};

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

// How a text is drawn: with menu mnemonics or without; separators as the host writes them ("\"
// as "/"), or the text's real characters (the edit field).
struct Look {
  bool mnemonics = false;
  bool hostSeparators = true;
};

// Reads the unit at text[pos], advancing pos past it (and past the marks folded into it).
Glyph NextGlyph(std::string_view text, size_t& pos, const Look& look) {
  const utf8::Unit u = utf8::Decode(text, pos);
  pos += u.len;
  const char32_t cp = u.cp;
  if (u.valid && cp == U'\\' && look.hostSeparators) return Glyph{U'/'};
  if (u.valid && cp == kBackslashStandIn) return Glyph{U'\\'};
  Glyph g;
  if (PlaceholderText(cp, u.valid, g.text) > 0) return g;
  g.ch = cp;
  while (pos < text.size()) {
    const utf8::Unit mark = utf8::Decode(text, pos);
    const bool accent = mark.valid && mark.cp >= 0x300 && mark.cp <= 0x36F;
    const char32_t composed = accent ? Compose(g.ch, mark.cp) : 0;
    if (composed == 0) break;
    g.ch = composed;
    pos += mark.len;
  }
  return g;
}

// Lays the text out cell by cell: put(ch, width, placeholder, underline) for every character
// drawn, until `limit` cells are used. Stops before a wide character that does not fit.
// Returns the cells used.
template <class Put>
int Layout(std::string_view text, const Look& look, int limit, Put&& put) {
  int used = 0;
  bool underline = false;
  size_t pos = 0;
  while (pos < text.size()) {
    if (look.mnemonics && text[pos] == '~') {
      ++pos;
      if (pos < text.size() && text[pos] == '~') {  // "~~" is a tilde
        if (used + 1 > limit) break;
        put(U'~', 1, false, underline);
        ++used;
        ++pos;
        underline = false;
        continue;
      }
      underline = true;
      continue;
    }
    const Glyph g = NextGlyph(text, pos, look);
    if (g.ch != 0) {
      const int w = g.ch < 0x300 ? 1 : CellWidth(g.ch);
      if (used + w > limit) return used;
      put(g.ch, w, false, underline);
      used += w;
    } else {
      for (const char* p = g.text; *p != '\0'; ++p) {
        if (used + 1 > limit) return used;
        put(static_cast<char32_t>(*p), 1, true, underline);
        ++used;
      }
    }
    underline = false;
  }
  return used;
}

int Draw(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols, uint8_t attr,
         const Look& look) {
  if (row < 0 || row >= s.rows()) return 0;
  int limit = std::max(maxCols, 0);
  if (col >= 0) limit = std::min(limit, std::max(s.cols() - col, 0));
  int x = col;
  return Layout(utf8, look, limit, [&](char32_t ch, int w, bool placeholder, bool ul) {
    const uint8_t a = static_cast<uint8_t>(attr | (ul ? kAttrUnderline : 0));
    s.Put(x, row, ch, placeholder ? Role::Placeholder : role, a);
    x += w;
  });
}

}  // namespace

size_t PlaceholderText(char32_t cp, bool valid, char* out) {
  size_t n = 0;
  if (!valid) {
    out[n++] = '\\';
    out[n++] = 'x';
    out[n++] = HexDigit(cp >> 4);
    out[n++] = HexDigit(cp);
  } else if (cp < 0x20 || cp == 0x7F) {
    out[n++] = '^';
    out[n++] = cp == 0x7F ? '?' : static_cast<char>(cp + 0x40);
  } else if (cp >= 0x80 && (IsInvisible(cp) || CellWidth(cp) == 0)) {
    // Printable ASCII is neither invisible nor zero-width: only what lies beyond needs a look.
    out[n++] = '<';
    out[n++] = 'U';
    out[n++] = '+';
    int digits = 4;
    while (digits < 6 && (cp >> (4 * digits)) != 0) ++digits;
    for (int d = digits - 1; d >= 0; --d) out[n++] = HexDigit(cp >> (4 * d));
    out[n++] = '>';
  }
  return n;
}

int DrawText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols,
             uint8_t attr) {
  return Draw(s, col, row, utf8, role, maxCols, attr, Look{});
}

int DrawMenuText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols) {
  return Draw(s, col, row, utf8, role, maxCols, kAttrNone, Look{.mnemonics = true});
}

int DrawEditText(Surface& s, int col, int row, std::string_view utf8, Role role, int maxCols) {
  return Draw(s, col, row, utf8, role, maxCols, kAttrNone, Look{.hostSeparators = false});
}

int TextCells(std::string_view utf8) {
  // Either look of a separator takes one cell, so one measure serves DrawText and DrawEditText.
  return Layout(utf8, Look{}, 1 << 30, [](char32_t, int, bool, bool) {});
}

}  // namespace plat
