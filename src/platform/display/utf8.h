// Strict UTF-8 decoding and encoding for the display, the edit field, the menu's mnemonics and the
// resource compiler's check of its texts. Text of outside origin
// (file names) is not trusted to be UTF-8: every byte that does not begin a well-formed sequence
// (overlong forms, surrogates, values above U+10FFFF, stray continuation bytes, cut sequences)
// decodes as one invalid unit of its own, so nothing is lost and nothing is merged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::utf8 {

struct Unit {
  char32_t cp = 0;     // the code point; for an invalid unit, the byte itself
  size_t len = 1;      // bytes taken
  bool valid = false;  // false: `cp` is a lone byte that is not UTF-8
};

// Decodes the unit at text[pos] (pos < text.size()).
Unit Decode(std::string_view text, size_t pos);

// Appends the UTF-8 form of a code point (U+FFFD for values that have none).
void Append(std::string& out, char32_t cp);

// Byte offset of the unit before / after the one at `pos` (units as Decode counts them).
size_t Prev(std::string_view text, size_t pos);
size_t Next(std::string_view text, size_t pos);

// Number of units (characters, each invalid byte counting as one).
size_t Count(std::string_view text);
// Bytes of the first `units` units of the text (all of it when it has fewer).
size_t Prefix(std::string_view text, size_t units);

// True when every unit of the text is valid: well-formed UTF-8 throughout.
bool IsValid(std::string_view text);

}  // namespace plat::utf8
