// Grapheme clusters in cells. A cell holds one char32_t; a cluster of more than one code point
// that has no precomposed form (a Thai consonant with its tone mark, a Devanagari consonant with
// its vowel sign) is kept in a process-wide table and the cell holds its code, a value above
// every code point. The code carries the cluster's width, so measuring a cell takes no lock.
#pragma once

#include <string>
#include <string_view>

namespace plat {

inline constexpr char32_t kClusterBase = 0x40000000;

inline bool IsClusterCell(char32_t ch) { return ch >= kClusterBase; }

// Cells a cluster code takes: 1 or 2.
inline int ClusterCellWidth(char32_t ch) { return (ch & 1) != 0 ? 2 : 1; }

// The code for a cluster (its UTF-8 text) of `width` cells (1 or 2), the same code for the same
// text for the life of the process. 0 when the table is full: the caller draws the cluster's
// parts one by one instead.
char32_t ClusterCell(std::string_view utf8, int width);

// Appends the cluster's text. Its first code point alone (for a terminal without UTF-8).
void AppendClusterText(char32_t code, std::string& out);
char32_t ClusterFirstCharacter(char32_t code);

}  // namespace plat
