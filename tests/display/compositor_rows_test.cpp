// The display thread's compositor recomposes only the rows that changed since its last frame:
// each kind of change against the rows it must recompose, and the screen equal to a whole
// composition of the same layers every time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk_values.h"
#include "display/compositor.h"
#include "display/surface.h"
#include "internal/surface_box.h"

namespace plat::display {
namespace {

constexpr int kCols = 30;
constexpr int kRows = 12;

// A window: a title on its first row, a letter filling the rest.
Layer Window(CellRect rect, char32_t fill, const char* title) {
  auto box = std::make_shared<SurfaceBox>();
  box->With([&](Surface& s) {
    s = Surface(rect.cols, rect.rows, Cell{fill, Role::Window});
    DrawText(s, 0, 0, title, Role::TitleActive, rect.cols);
  });
  return Layer{box, rect, rect};
}

// Draws the hint row: the bottom row, as the desktop's feed draws it.
void DrawHints(Surface& screen) {
  DrawText(screen, 0, screen.rows() - 1, "F1 Help", Role::Hint, screen.cols());
}

// Three overlapping windows on a screen composed once, so that the next frame starts clean.
struct Desk {
  std::vector<Layer> layers{Window({0, 0, 12, 6}, U'a', "one"), Window({4, 2, 14, 6}, U'b', "two"),
                            Window({10, 5, 16, 5}, U'c', "three")};
  int cols = kCols;
  int rows = kRows;
  Compositor compositor;
  Desk() { compositor.Update(layers, cols, rows, DrawHints); }
  void Paint(size_t layer, const std::function<void(Surface&)>& draw) {
    layers[layer].surface->With(draw);
  }
};

struct Change {
  const char* what;
  std::function<void(Desk&)> make;
  std::vector<int> rows;  // the screen rows to be recomposed
};

std::vector<int> ChangedRows(const Surface& screen) {
  std::vector<int> rows;
  for (int r = 0; r < screen.rows(); ++r) {
    if (screen.RowChanged(r)) rows.push_back(r);
  }
  return rows;
}

TEST(ComposeChangedRows, EachChangeRecomposesTheRowsItTouchesAndMatchesAWholeComposition) {
  const std::vector<Change> changes = {
      {"nothing", [](Desk&) {}, {}},
      {"a title",
       [](Desk& d) {
         d.Paint(1, [](Surface& s) { DrawText(s, 0, 0, "TWO", Role::TitleActive, 14); });
       },
       {2}},
      {"a cell in the middle",
       [](Desk& d) { d.Paint(2, [](Surface& s) { s.Put(7, 2, U'x', Role::Window); }); },
       {7}},
      {"a window moved",
       [](Desk& d) {
         d.layers[0].rect = d.layers[0].clip = CellRect{1, 1, 12, 6};
       },
       {0, 1, 2, 3, 4, 5, 6}},
      {"a window raised",
       [](Desk& d) { std::swap(d.layers[0], d.layers[2]); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a window hidden", [](Desk& d) { d.layers.pop_back(); }, {5, 6, 7, 8, 9}},
      {"the screen resized", [](Desk& d) { d.rows = 10; }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Desk desk;
    change.make(desk);
    const Surface& screen = desk.compositor.Update(desk.layers, desk.cols, desk.rows, DrawHints);
    EXPECT_EQ(desk.compositor.RowsComposed(), static_cast<int>(change.rows.size()));
    EXPECT_EQ(ChangedRows(screen), change.rows);
    Surface whole = ComposeLayers(desk.layers, desk.cols, desk.rows);
    DrawHints(whole);
    EXPECT_EQ(screen.ToText(), whole.ToText());
    for (int r = 0; r < whole.rows(); ++r) {
      for (int c = 0; c < whole.cols(); ++c)
        ASSERT_EQ(screen.at(c, r), whole.at(c, r)) << c << "," << r;
    }
    // The next frame, with nothing changed, composes nothing.
    desk.compositor.Update(desk.layers, desk.cols, desk.rows, DrawHints);
    EXPECT_EQ(desk.compositor.RowsComposed(), 0);
    EXPECT_EQ(ChangedRows(desk.compositor.Update(desk.layers, desk.cols, desk.rows, DrawHints)),
              std::vector<int>{});
  }
}

TEST(ComposeChangedRows, TheHintRowIsMarkedOnlyWhenWhatItShowsChanges) {
  Desk desk;
  static const char* shown = nullptr;
  shown = "F1 Help";
  auto draw = [](Surface& screen) {
    DrawText(screen, 0, screen.rows() - 1, shown, Role::Hint, screen.cols());
  };
  desk.compositor.Update(desk.layers, desk.cols, desk.rows, draw);
  EXPECT_EQ(ChangedRows(desk.compositor.Update(desk.layers, desk.cols, desk.rows, draw)),
            std::vector<int>{});
  shown = "F2 Rename";
  const Surface& screen = desk.compositor.Update(desk.layers, desk.cols, desk.rows, draw);
  EXPECT_EQ(ChangedRows(screen), std::vector<int>{kRows - 1});
  EXPECT_EQ(desk.compositor.RowsComposed(), 0) << "the windows' row is kept, not composed";
  EXPECT_EQ(screen.at(0, kRows - 1).ch, U'F');
  EXPECT_EQ(screen.at(1, kRows - 1).ch, U'2');
}

// A paint that fills its surface and draws it again the same but for one row marks that row alone.
TEST(SurfaceChangedRows, ARepaintMarksOnlyTheRowsItReallyChanged) {
  Surface s(10, 4, Cell{U'.', Role::Window});
  DrawText(s, 0, 0, "title", Role::TitleActive, 10);
  s.ClearChangedRows();
  const Surface before = s;
  s.Fill(Cell{U'.', Role::Window});
  DrawText(s, 0, 0, "title", Role::TitleActive, 10);
  s.Put(3, 2, U'x', Role::Window);
  s.MarkRepaintedFrom(before);
  EXPECT_FALSE(s.RowChanged(0));
  EXPECT_FALSE(s.RowChanged(1));
  EXPECT_TRUE(s.RowChanged(2));
  EXPECT_FALSE(s.RowChanged(3));
}

// A paint of some rows keeps and compares those rows alone: a row it wrote over with the same
// cells is not marked, one it changed or one marked before it is, the rows it did not paint keep
// their marks; a surface resized meanwhile has every row marked.
TEST(SurfaceChangedRows, ARepaintOfSomeRowsMarksOnlyThoseItReallyChanged) {
  const struct Case {
    const char* what;
    int from, to;     // the rows copied before the paint
    int markedFirst;  // a row marked before the copy, -1 for none
    std::function<void(Surface&)> paint;
    std::vector<int> marked;
  } cases[] = {
      {"the title drawn again the same",
       0,
       1,
       -1,
       [](Surface& s) { DrawText(s, 0, 0, "title", Role::TitleActive, 10); },
       {}},
      {"a new title",
       0,
       1,
       -1,
       [](Surface& s) { DrawText(s, 0, 0, "other", Role::TitleActive, 10); },
       {0}},
      {"a row below keeps its mark",
       0,
       1,
       3,
       [](Surface& s) { DrawText(s, 0, 0, "title", Role::TitleActive, 10); },
       {3}},
      {"a row marked before it was painted stays marked",
       1,
       3,
       2,
       [](Surface& s) {
         s.FillRect(0, 1, 10, 2, Cell{U'.', Role::Window});
       },
       {2}},
      {"the surface widened after the copy",
       0,
       1,
       -1,
       [](Surface& s) {
         s.Resize(12, 4, Cell{U'.', Role::Window});
       },
       {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(10, 4, Cell{U'.', Role::Window});
    DrawText(s, 0, 0, "title", Role::TitleActive, 10);
    s.ClearChangedRows();
    if (c.markedFirst >= 0) s.MarkRowChanged(c.markedFirst);
    const Surface before = s.RowsCopy(c.from, c.to);
    c.paint(s);
    s.MarkRowsRepaintedFrom(before, c.from);
    EXPECT_EQ(ChangedRows(s), c.marked);
  }
}

}  // namespace
}  // namespace plat::display
