// The compositor, fed with layers built by hand: stacking order, clipping by parents, overlays,
// wide characters cut by clip edges, and windows whose surface is not painted yet.
#include "display/compositor.h"

#include <gtest/gtest.h>

#include <memory>

#include "desk_values.h"
#include "display/surface.h"
#include "internal/surface_box.h"

namespace plat::display {
namespace {

// A layer whose surface is filled with `fill` (or shows `text` on its first row).
Layer MakeLayer(CellRect rect, char32_t fill, CellRect clip = {0, 0, 1000, 1000},
                const char* text = nullptr) {
  // The surface gets the layer's own size, so cell (0, 0) of the surface lands at the rect's
  // corner. The default clip is far larger than the screens used here and so cuts nothing.
  auto box = std::make_shared<SurfaceBox>();
  box->With([&](Surface& s) {
    s = Surface(rect.cols, rect.rows, Cell{fill, Role::Window});
    if (text) DrawText(s, 0, 0, text, Role::Window, rect.cols);
  });
  return Layer{box, rect, clip};
}

TEST(Compose, EmptyDesktop) {
  // With no layers each cell stays a blank with the desktop's role, and the text ends every row
  // with a newline.
  const Surface screen = ComposeLayers({}, 4, 2);
  EXPECT_EQ(screen.ToText(), "    \n    \n");
  EXPECT_EQ(screen.at(3, 1).role, Role::Desktop);
}

TEST(Compose, OverlappingWindowsBottomToTop) {
  // Later layers cover earlier ones: B spans columns 2-5 of rows 1-2 and hides A at columns 2-3 of
  // row 1.
  const Surface screen =
      ComposeLayers({MakeLayer({0, 0, 4, 2}, U'A'), MakeLayer({2, 1, 4, 2}, U'B')}, 7, 3);
  EXPECT_EQ(screen.ToText(),
            "AAAA   \n"
            "AABBBB \n"
            "  BBBB \n");
}

TEST(Compose, ChildClippedByItsParent) {
  // The parent covers columns 1-4, rows 0-1; its child reaches beyond on every side.
  const CellRect parent{1, 0, 4, 2};
  // The child spans columns 0-6 of rows 1-3, but its clip is the parent's rect, which leaves only
  // columns 1-4 of row 1.
  const Surface screen =
      ComposeLayers({MakeLayer(parent, U'P'), MakeLayer({0, 1, 7, 3}, U'c', parent)}, 7, 4);
  EXPECT_EQ(screen.ToText(),
            " PPPP  \n"
            " cccc  \n"
            "       \n"
            "       \n");
}

TEST(Compose, OverlayDrawnLastStaysOnTopAndIsNotClipped) {
  const Surface screen = ComposeLayers(
      {MakeLayer({0, 0, 3, 1}, U'w', {0, 0, 3, 1}), MakeLayer({1, 0, 4, 1}, U'M')}, 6, 1);
  EXPECT_EQ(screen.ToText(), "wMMMM \n");
}

TEST(Compose, WindowsOffTheScreenAreCut) {
  // The first window keeps columns 0-1 of rows 0-1, the second columns 3-4 of rows 1-2. Negative
  // positions must not shift what remains visible.
  const Surface screen =
      ComposeLayers({MakeLayer({-2, -1, 4, 3}, U'x'), MakeLayer({3, 1, 5, 5}, U'y')}, 5, 3);
  EXPECT_EQ(screen.ToText(),
            "xx   \n"
            "xx yy\n"
            "   yy\n");
}

// A wide character takes two cells, so a cut can leave one half alone. In the first case 日 sits on
// columns 1-2 and the clip ends after column 1, so that column turns blank.
TEST(Compose, WideCharactersCutByAClipEdgeBecomeBlanks) {
  struct {
    const char* what;
    std::vector<Layer> layers;
    const char* expected;
  } const cases[] = {
      {"cut on the right by its parent",
       {MakeLayer({0, 0, 6, 1}, U'.', {0, 0, 2, 1}, "a日本")},
       "a   \n"},
      {"cut on the left by its parent",
       {MakeLayer({0, 0, 4, 1}, U'.', {2, 0, 2, 1}, "a日b")},
       "   b\n"},
      {"cut by the screen edge", {MakeLayer({3, 0, 2, 1}, U'.', {0, 0, 9, 1}, "日")}, "    \n"},
      {"half covered by a window above, on its right half",
       {MakeLayer({0, 0, 4, 1}, U'.', {0, 0, 4, 1}, "日本"), MakeLayer({1, 0, 2, 1}, U'#')},
       " ## \n"},
      {"half covered by a window above, on its left half",
       {MakeLayer({0, 0, 4, 1}, U'.', {0, 0, 4, 1}, "日本"), MakeLayer({0, 0, 3, 1}, U'#')},
       "### \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Surface screen = ComposeLayers(c.layers, 4, 1);
    EXPECT_EQ(screen.ToText(), c.expected);
    for (int col = 0; col < screen.cols(); ++col) {
      // A cell with ch 0 is the second half of a wide character, valid only right after a
      // character of width 2. Column 0 has nothing before it, hence the assertion ahead of the
      // lookup.
      if (screen.at(col, 0).ch == 0) {
        ASSERT_GT(col, 0);
        EXPECT_EQ(CellWidth(screen.at(col - 1, 0).ch), 2) << "orphaned half at " << col;
      }
    }
  }
}

TEST(Compose, UnpaintedPartOfAWindowShowsItsBackground) {
  Layer layer = MakeLayer({0, 0, 3, 2}, U'x');
  *layer.surface->Lock() = Surface(1, 1, Cell{U'x', Role::Window});  // painted for a smaller size
  const Surface screen = ComposeLayers({layer}, 4, 2);
  EXPECT_EQ(screen.ToText(), "x   \n    \n");
  // The text shows a blank for both cells, so only the role tells the window's unpainted area from
  // the desktop beside it.
  EXPECT_EQ(screen.at(2, 1).role, Role::Window);
  EXPECT_EQ(screen.at(3, 1).role, Role::Desktop);
}

TEST(Compose, LayerWithoutSurfaceIsSkipped) {
  // The null surface must leave the desktop's cells untouched, not fill the rect with window
  // background.
  const Surface screen = ComposeLayers({Layer{nullptr, {0, 0, 2, 1}, {0, 0, 2, 1}}}, 2, 1);
  EXPECT_EQ(screen.at(0, 0).role, Role::Desktop);
}

}  // namespace
}  // namespace plat::display
