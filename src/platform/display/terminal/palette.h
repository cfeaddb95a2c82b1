// How each cell role looks on a terminal: 256 colours where the terminal has them, the 8 basic
// colours otherwise, and attributes alone (reverse, bold, underline, dim) in monochrome, when
// NO_COLOR is set or the terminal has no colour. Every mode keeps the states a person must tell
// apart (selected, cursored, active, highlighted, disabled, placeholder) distinct.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace plat::term {

enum class ColourMode { Mono, Eight, Full256 };

// A driver-only attribute bit beside the cell's kAttr* bits.
inline constexpr uint8_t kAttrDim = 8;

struct Style {
  int16_t fg = -1;  // colour index, -1 for the terminal's default
  int16_t bg = -1;
  uint8_t attr = kAttrNone;  // kAttrBold | kAttrUnderline | kAttrReverse | kAttrDim
  bool operator==(const Style&) const = default;
};

// The look of a role in a colour mode.
Style RoleStyle(Role role, ColourMode mode);
// The look of a cell: its role's style with the cell's own attributes added.
Style CellStyle(const Cell& cell, ColourMode mode);

// The mode for a terminal that reports `colours` colours, given the NO_COLOR setting.
ColourMode ChooseColourMode(int colours, bool noColor);

}  // namespace plat::term
