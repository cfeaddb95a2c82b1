// Safe text: the one road by which file names, titles and reports reach a surface.
//
// Each unit of the text (a code point, or a byte that is not UTF-8) becomes either itself or a
// short visible placeholder drawn in Role::Placeholder:
//   C0 control or DEL      ^@ .. ^_, ^?          (ESC is ^[, so an escape sequence shows as text)
//   byte that is not UTF-8 \xFF                  (two upper-case hex digits per byte)
//   every other code point IsDrawnAsPlaceholder names (C1 controls, unassigned code points,
//   noncharacters, private-use, format and default-ignorable characters), and a combining mark
//   with nothing to combine with
//                          <U+200B>              (four to six upper-case hex digits)
// Paths read as on the host: "/" and "\" both separate the parts of a path here, so the
// program's "\" is drawn as "/" (the way a code page may give a byte another glyph: the text
// keeps its "\"), and the platform's stand-in for a backslash inside a host name is drawn as the
// "\" it stands for. The one drive's prefix "C:" before a separator is drawn as nothing where it
// begins the text or follows a blank or "[" (where a path begins), so "TALVERO [C:\tmp]" reads
// "TALVERO [/tmp]": the host has no drives. A host name's own stand-in, escape or abbreviation mark
// comes escaped (kernel/names.h) and is drawn as the placeholder of that character; the mark of an
// abbreviated name is drawn as a "~" placeholder. The edit field draws a name's real characters
// instead (DrawEditText): there the program's "\" is a "\" as well, since that is what the user
// typed or will type.
// A character and the combining marks of its grapheme cluster take one cell (two for a wide
// one): the precomposed form when normalization has one, so that names written decomposed read
// naturally, else the cluster itself (clusters.h), so that Thai tone marks and Indic vowel signs
// show as the script writes them.
#include <algorithm>

#include "display/characters.h"
#include "display/clusters.h"
#include "display/surface.h"
#include "display/utf8.h"
#include "kernel/names.h"

namespace plat {

namespace {

// What one unit of text looks like: a character in the caller's role, or a placeholder text.
struct Glyph {
  char32_t ch = 0;                      // set for an ordinary character
  char text[kPlaceholderMax + 1] = {};  // set for a placeholder (NUL-terminated)
};

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

// How a text is drawn: with menu mnemonics or without; separators as the host writes them ("\"
// as "/"), or the text's real characters (the edit field).
struct Look {
  bool mnemonics = false;
  bool hostSeparators = true;
};

// The most marks drawn in one cluster: a name that stacks more shows the rest as placeholders.
constexpr int kMaxClusterMarks = 8;

// The base character at text[start, pos) with the marks that follow it, drawn as one cell (or
// two): its precomposed form when it has one, else its cluster. Advances pos past the marks.
Glyph ClusterGlyph(std::string_view text, size_t start, size_t& pos, char32_t base) {
  // Every mark is U+0300 or above, so its first byte is 0xCC or above: most text has none.
  if (pos >= text.size() || static_cast<unsigned char>(text[pos]) < 0xCC) return Glyph{base};
  size_t end = pos;
  int width = CellWidth(base);
  int marks = 0;
  for (char32_t prev = base; end < text.size() && marks < kMaxClusterMarks; ++marks) {
    const utf8::Unit mark = utf8::Decode(text, end);
    if (!mark.valid || !JoinsCluster(prev, mark.cp)) break;
    // A cell holds at most two columns: a spacing mark that would need a third stands alone.
    if (width + CellWidth(mark.cp) > 2) break;
    width += CellWidth(mark.cp);
    prev = mark.cp;
    end += mark.len;
  }
  if (marks == 0) return Glyph{base};
  const std::string_view cluster = text.substr(start, end - start);
  char32_t cell = PrecomposedForm(cluster);
  if (cell == 0 || IsDrawnAsPlaceholder(cell)) {
    cell = ClusterCell(cluster, std::max(width, 1));
    if (cell == 0) return Glyph{base};  // the table is full: each mark shows on its own
  }
  pos = end;
  return Glyph{cell};
}

// Reads the unit at text[pos], advancing pos past it (and past the marks drawn with it).
Glyph NextGlyph(std::string_view text, size_t& pos, const Look& look) {
  Glyph path;
  const size_t pathLen =
      PathPieceAt(text, pos, PathMayBeginAt(text, pos), look.hostSeparators, &path.ch, path.text);
  if (pathLen > 0) {
    pos += pathLen;
    return path;
  }
  const size_t start = pos;
  const utf8::Unit u = utf8::Decode(text, pos);
  pos += u.len;
  const char32_t cp = u.cp;
  Glyph g;
  if (PlaceholderText(cp, u.valid, g.text) > 0) return g;
  return ClusterGlyph(text, start, pos, cp);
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
  } else if (cp >= 0x80 &&
             (cp == kBackslashStandIn || IsDrawnAsPlaceholder(cp) || CellWidth(cp) == 0)) {
    // Printable ASCII is never a placeholder: only what lies beyond needs a look.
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

bool PathMayBeginAfter(char before) { return before == ' ' || before == '[' || before == '\n'; }

bool PathMayBeginAt(std::string_view text, size_t pos) {
  return pos == 0 || PathMayBeginAfter(text[pos - 1]);
}

size_t PathPieceAt(std::string_view text, size_t pos, bool pathMayBegin, bool hostSeparators,
                   char32_t* ch, char* placeholder) {
  *ch = 0;
  placeholder[0] = '\0';
  if (pos >= text.size()) return 0;
  if (hostSeparators && pathMayBegin && text.size() - pos > 2 && text[pos] == 'C' &&
      text[pos + 1] == ':' && (text[pos + 2] == '\\' || text[pos + 2] == '/')) {
    *ch = U'/';  // the prefix and its separator: one piece, drawn as the separator
    return 3;
  }
  // A separator never carries marks, in either look: a mark after it shows as a placeholder,
  // so that both looks measure alike and no mark hides where a path divides.
  if (text[pos] == '\\') {
    *ch = hostSeparators ? U'/' : U'\\';
    return 1;
  }
  const utf8::Unit u = utf8::Decode(text, pos);
  if (!u.valid) return 0;
  if (u.cp == kBackslashStandIn) {
    *ch = U'\\';
    return u.len;
  }
  if (u.cp == kAbbreviationMark) {
    placeholder[0] = '~';
    placeholder[1] = '\0';
    return u.len;
  }
  if (u.cp != kNameEscape) return 0;
  // The host name's own character after the name escape (the stand-in, the escape or the
  // mark): drawn as the placeholder it would be anywhere else. A lone escape is a placeholder
  // itself.
  if (pos + u.len < text.size()) {
    const utf8::Unit e = utf8::Decode(text, pos + u.len);
    if (e.valid &&
        (e.cp == kBackslashStandIn || e.cp == kNameEscape || e.cp == kAbbreviationMark)) {
      placeholder[PlaceholderText(e.cp, true, placeholder)] = '\0';
      return u.len + e.len;
    }
  }
  placeholder[PlaceholderText(kNameEscape, true, placeholder)] = '\0';
  return u.len;
}

size_t DrawnPieceEnd(std::string_view utf8, size_t pos) {
  if (pos >= utf8.size()) return utf8.size();
  NextGlyph(utf8, pos, Look{});
  return pos;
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
  return Layout(utf8, Look{}, 1 << 30, [](char32_t, int, bool, bool) {});
}

int EditTextCells(std::string_view utf8) {
  return Layout(utf8, Look{.hostSeparators = false}, 1 << 30, [](char32_t, int, bool, bool) {});
}

}  // namespace plat
