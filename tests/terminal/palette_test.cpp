// The role table: in every colour mode every role is readable and the states a person must tell
// apart look different.
#include "display/terminal/palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plat::Role;
using plat::term::ColourMode;
using plat::term::RoleStyle;
using plat::term::Style;

// Relative luminance of an xterm colour index.
double Luminance(int index) {
  static const int basic[8][3] = {{0, 0, 0},   {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                  {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229}};
  int r = 0, g = 0, b = 0;
  // The index must be 0 to 255. A style's -1, meaning no colour, would read in front of the table,
  // so callers check for it first.
  if (index < 8) {
    r = basic[index][0], g = basic[index][1], b = basic[index][2];
  } else if (index < 16) {
    r = g = b = 200;
  } else if (index < 232) {
    static const int level[6] = {0, 95, 135, 175, 215, 255};
    // Colours 16 to 231 form a 6x6x6 cube with red as the slowest digit. Index 110 gives i = 94,
    // digits 2, 3, 4, and so the levels 135, 175, 215.
    const int i = index - 16;
    r = level[i / 36], g = level[(i / 6) % 6], b = level[i % 6];
  } else {
    // The grey ramp runs from 8 at index 232 to 238 at index 255.
    r = g = b = 8 + 10 * (index - 232);
  }
  // Undoes the sRGB gamma curve; the weights below apply to linear light only.
  auto lin = [](int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// The order of the arguments does not matter: the lighter one is always divided by the darker.
// Results run from 1 for equal luminance to 21 for white on black (1.05 / 0.05), and the added
// 0.05 keeps black from causing a division by zero.
double Contrast(int fg, int bg) {
  const double a = Luminance(fg) + 0.05, b = Luminance(bg) + 0.05;
  return a > b ? a / b : b / a;
}

constexpr Role kAllRoles[] = {
    Role::Desktop,     Role::Window,         Role::Border,      Role::BorderActive,
    Role::Title,       Role::TitleActive,    Role::TitleButton, Role::Selected,
    Role::Cursor,      Role::SelectedCursor, Role::Source,      Role::Heading,
    Role::Separator,   Role::Menu,           Role::MenuHilite,  Role::MenuDisabled,
    Role::Dialog,      Role::Button,         Role::ButtonFocus, Role::Edit,
    Role::Placeholder, Role::IconDir,        Role::IconExe,     Role::IconLink,
    Role::IconFile,    Role::IconUnknown,    Role::Hint,        Role::HintKey};
// A role added to the enum but not to this list stops the build, so the loops below cannot
// silently skip it.
static_assert(std::size(kAllRoles) == static_cast<size_t>(Role::Count));

TEST(Palette, EveryRoleIsReadableInColour) {
  for (Role r : kAllRoles) {
    const Style full = RoleStyle(r, ColourMode::Full256);
    // ASSERT and not EXPECT, so that a missing colour ends the test before Contrast looks it up.
    ASSERT_GE(full.fg, 0);
    ASSERT_GE(full.bg, 0);
    // Disabled items are meant to be faint; everything else reads well.
    const double need = r == Role::MenuDisabled ? 2.0 : 3.0;
    EXPECT_GE(Contrast(full.fg, full.bg), need) << "256 colours, role " << static_cast<int>(r);
    const Style eight = RoleStyle(r, ColourMode::Eight);
    ASSERT_GE(eight.fg, 0);
    ASSERT_LT(eight.fg, 8);
    ASSERT_LT(eight.bg, 8);
    EXPECT_GE(Contrast(eight.fg, eight.bg), 2.0) << "8 colours, role " << static_cast<int>(r);
  }
}

TEST(Palette, StatesStayDistinctInEveryMode) {
  const std::pair<Role, Role> mustDiffer[] = {
      {Role::Window, Role::Selected},       {Role::Window, Role::Cursor},
      {Role::Selected, Role::Cursor},       {Role::Selected, Role::SelectedCursor},
      {Role::Cursor, Role::SelectedCursor}, {Role::Title, Role::TitleActive},
      {Role::Border, Role::BorderActive},   {Role::Menu, Role::MenuHilite},
      {Role::Menu, Role::MenuDisabled},     {Role::Button, Role::ButtonFocus},
      {Role::Window, Role::Placeholder},    {Role::Selected, Role::Placeholder},
      {Role::Window, Role::Source},         {Role::Window, Role::Edit},
      {Role::Hint, Role::HintKey},
  };
  // In Mono both colours are -1 for each role, so there these pairs can differ only through their
  // attributes.
  for (ColourMode mode : {ColourMode::Full256, ColourMode::Eight, ColourMode::Mono}) {
    for (auto [a, b] : mustDiffer) {
      EXPECT_NE(RoleStyle(a, mode), RoleStyle(b, mode))
          << "mode " << static_cast<int>(mode) << ": roles " << static_cast<int>(a) << " and "
          << static_cast<int>(b);
    }
  }
}

TEST(Palette, MonochromeUsesAttributesOnly) {
  for (Role r : kAllRoles) {
    const Style s = RoleStyle(r, ColourMode::Mono);
    EXPECT_EQ(s.fg, -1);
    EXPECT_EQ(s.bg, -1);
  }
  // A reversed cell on a role that is reversed already still stands out.
  const plat::Cell cell{U'x', Role::Selected, plat::kAttrReverse};
  // If the cell's reverse simply cancelled the role's own, the cell could pass for plain window
  // text, so it is compared with Window as well as with Selected.
  EXPECT_NE(plat::term::CellStyle(cell, ColourMode::Mono),
            RoleStyle(Role::Selected, ColourMode::Mono));
  EXPECT_NE(plat::term::CellStyle(cell, ColourMode::Mono),
            RoleStyle(Role::Window, ColourMode::Mono));
}

// Anything from 256 colours up uses the full table, while 88 falls back to the eight basic colours
// because it is short of 256. The second argument overrides the count, even at 256.
TEST(Palette, ColourModeFollowsTheTerminalAndNoColor) {
  EXPECT_EQ(plat::term::ChooseColourMode(256, false), ColourMode::Full256);
  EXPECT_EQ(plat::term::ChooseColourMode(16777216, false), ColourMode::Full256);
  EXPECT_EQ(plat::term::ChooseColourMode(8, false), ColourMode::Eight);
  EXPECT_EQ(plat::term::ChooseColourMode(88, false), ColourMode::Eight);
  EXPECT_EQ(plat::term::ChooseColourMode(0, false), ColourMode::Mono);
  EXPECT_EQ(plat::term::ChooseColourMode(256, true), ColourMode::Mono);
}

}  // namespace
