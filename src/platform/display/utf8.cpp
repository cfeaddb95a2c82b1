/*
 * Everything here rests on Decode, which reads one unit and reports its length; the stepping,
 * counting and checking functions walk the text by that length, so they agree on where units
 * begin. The length is at least 1 even for a bad byte, which is why each forward walk ends. Append
 * goes the other way, from code point to bytes.
 */
#include "display/utf8.h"

namespace plat::utf8 {

namespace {

bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Unit Decode(std::string_view text, size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  Unit bad{b0, 1, false};
  if (b0 < 0x80) return Unit{b0, 1, true};
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return bad;  // continuation byte, C0/C1 (always overlong) or F5..FF
  }
  // A sequence cut by the end of the text gives up only its lead byte: a final E2 82 becomes two
  // invalid units.
  if (pos + len > text.size()) return bad;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if (!IsCont(b)) return bad;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 AF yields 0x2F, below
  // 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
  return Unit{cp, len, true};
}

// An invalid unit's cp does not come back as its byte: 0xE9 is written as C3 A9.
void Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Next(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  return pos + Decode(text, pos).len;
}

size_t Prev(std::string_view text, size_t pos) {
  if (pos == 0) return 0;
  // A well-formed unit is at most 4 bytes long: try the longest start that ends exactly here,
  // else the previous byte is a unit of its own.
  for (size_t back = 4; back >= 2; --back) {
    // Without this the unsigned subtraction below would wrap.
    if (back > pos) continue;
    const size_t start = pos - back;
    const Unit u = Decode(text, start);
    // The length must match too: in "a€" from 4, the start at 0 decodes as one byte, then the
    // start at 1 takes three and is returned.
    if (u.valid && u.len == back) return start;
  }
  return pos - 1;
}

size_t Count(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); pos += Decode(text, pos).len) ++n;
  return n;
}

size_t Prefix(std::string_view text, size_t units) {
  size_t pos = 0;
  for (; pos < text.size() && units > 0; --units) pos += Decode(text, pos).len;
  return pos;
}

bool IsValid(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const Unit u = Decode(text, pos);
    if (!u.valid) return false;
    pos += u.len;
  }
  return true;
}

}  // namespace plat::utf8
