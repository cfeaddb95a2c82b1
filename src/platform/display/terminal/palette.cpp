// The role table. Colour numbers are xterm's: 0-7 the basic colours (black, red, green, yellow,
// blue, magenta, cyan, white), 16-231 the colour cube, 232-255 the grey ramp.
#include "display/terminal/palette.h"

#include <array>

namespace plat::term {

namespace {

struct Look {
  Style full;
  Style eight;
  uint8_t mono;
};

constexpr uint8_t B = kAttrBold;
constexpr uint8_t U = kAttrUnderline;
constexpr uint8_t R = kAttrReverse;
constexpr uint8_t D = kAttrDim;

constexpr Look kLooks[] = {
    /* Desktop        */ {{252, 24, 0}, {0, 6, 0}, 0},
    /* Window         */ {{16, 255, 0}, {0, 7, 0}, 0},
    /* Border         */ {{242, 255, 0}, {0, 7, 0}, 0},
    /* BorderActive   */ {{25, 255, B}, {4, 7, B}, B},
    /* Title          */ {{16, 250, 0}, {7, 0, 0}, U},
    /* TitleActive    */ {{231, 25, B}, {7, 4, B}, R | B},
    /* TitleButton    */ {{16, 248, B}, {0, 6, 0}, B},
    /* Selected       */ {{231, 31, 0}, {7, 4, 0}, R},
    /* Cursor         */ {{16, 153, U}, {0, 6, U}, U},
    /* SelectedCursor */ {{231, 19, B | U}, {3, 4, B | U}, R | U},
    /* Source         */ {{160, 255, B | U}, {1, 7, B | U}, B | U},
    /* Heading        */ {{18, 254, B}, {4, 7, B}, B},
    /* Separator      */ {{244, 255, 0}, {0, 7, 0}, 0},
    /* Menu           */ {{16, 252, 0}, {0, 6, 0}, 0},
    /* MenuHilite     */ {{231, 25, B}, {7, 4, B}, R},
    /* MenuDisabled   */ {{243, 252, 0}, {4, 6, D}, D},
    /* Dialog         */ {{16, 252, 0}, {0, 7, 0}, 0},
    /* Button         */ {{16, 248, 0}, {0, 6, 0}, 0},
    /* ButtonFocus    */ {{231, 25, B}, {7, 4, B}, R | B},
    /* Edit           */ {{16, 229, 0}, {0, 3, 0}, U},
    /* Placeholder    */ {{231, 124, B}, {7, 1, B}, R | U},
    /* IconDir        */ {{94, 255, B}, {4, 7, B}, B},
    /* IconExe        */ {{22, 255, B}, {1, 7, 0}, B},
    /* IconLink       */ {{90, 255, 0}, {5, 7, 0}, U},
    /* IconFile       */ {{238, 255, 0}, {0, 7, 0}, 0},
    /* IconUnknown    */ {{160, 255, B}, {1, 7, B}, B},
    /* Hint           */ {{16, 152, 0}, {0, 6, 0}, 0},
    /* HintKey        */ {{231, 16, B}, {7, 0, B}, R | B},
};
static_assert(std::size(kLooks) == static_cast<size_t>(Role::Count), "one look per role");

}  // namespace

Style RoleStyle(Role role, ColourMode mode) {
  const auto i = static_cast<size_t>(role);
  if (i >= std::size(kLooks)) return {};
  const Look& look = kLooks[i];
  switch (mode) {
    case ColourMode::Full256:
      return look.full;
    case ColourMode::Eight:
      return look.eight;
    case ColourMode::Mono:
      break;
  }
  return Style{-1, -1, look.mono};
}

Style CellStyle(const Cell& cell, ColourMode mode) {
  Style s = RoleStyle(cell.role, mode);
  const uint8_t own = cell.attr & (kAttrBold | kAttrUnderline | kAttrReverse);
  // A reverse cell on a role that is already reversed (monochrome) must still stand out: it
  // turns into the plain look with bold and underline instead of cancelling out.
  if ((own & kAttrReverse) && (s.attr & kAttrReverse)) {
    s.attr = static_cast<uint8_t>((s.attr & ~kAttrReverse) | kAttrBold | kAttrUnderline);
    s.attr |= own & ~kAttrReverse;
  } else {
    s.attr |= own;
  }
  return s;
}

ColourMode ChooseColourMode(int colours, bool noColor) {
  if (noColor || colours < 8) return ColourMode::Mono;
  if (colours >= 256) return ColourMode::Full256;
  return ColourMode::Eight;
}

}  // namespace plat::term
