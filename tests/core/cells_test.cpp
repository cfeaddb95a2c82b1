// The conversions between the API's pixels (origin lower left, y up) and cells (row 0 at the
// top), in a box of a given height: every control and the core go through these.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "core/geometry.h"

namespace core_test {
namespace {

using plat::CellRect;

struct PointCase {
  const char* what;
  int rows;  // height of the box in cells
  LONG x, y;
  int col, row;
};

TEST(Cells, PixelPointsBecomeTheCellThatHoldsThem) {
  const PointCase cases[] = {
      {"lower-left corner of the bottom row", 10, 0, 0, 0, 9},
      {"inside a cell", 10, 12, 20, 1, 8},
      {"last pixel of the top row", 10, 79, 159, 9, 0},
      {"just above the box", 10, 0, 160, 0, -1},
      {"left of and below the box (a captured pointer)", 10, -1, -1, -1, 10},
      {"a whole cell left and below", 10, -8, -16, -1, 10},
      {"one pixel past a cell left and below", 10, -9, -17, -2, 11},
      {"in a box of no height", 0, 8, 0, 1, -1},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    int col = 0, row = 0;
    plat::PixelToCellIn(c.rows, c.x, c.y, &col, &row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
}

TEST(Cells, ACellGoesBackToItsLowerLeftCornerAndOnToItself) {
  for (int rows : {1, 10, 25}) {
    for (int row = -2; row < rows + 2; ++row) {
      for (int col : {-3, 0, 7}) {
        LONG x = 0, y = 0;
        plat::CellToPixelIn(rows, col, row, &x, &y);
        EXPECT_EQ(x, col * plat::kCellW);
        EXPECT_EQ(y, (rows - 1 - row) * plat::kCellH);
        // Every pixel of the cell maps back to it.
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{plat::kCellW - 1, plat::kCellH - 1}}) {
          int c = 0, r = 0;
          plat::PixelToCellIn(rows, x + dx, y + dy, &c, &r);
          EXPECT_EQ(c, col) << rows << " rows, cell " << col << "," << row;
          EXPECT_EQ(r, row) << rows << " rows, cell " << col << "," << row;
        }
      }
    }
  }
}

TEST(Cells, CellsFarOffTheScreenSaturateInsteadOfWrapping) {
  struct Case {
    int rows, col, row;
    LONG x, y;
  } cases[] = {
      {25, 300000000, 0, INT32_MAX, 24 * 16},
      {25, -300000000, 0, INT32_MIN, 24 * 16},
      {25, 0, -300000000, 0, INT32_MAX},
      {25, 0, 300000000, 0, INT32_MIN},
      {plat::kMaxScreenRows, plat::kMaxScreenCols - 1, 0, (plat::kMaxScreenCols - 1) * 8,
       (plat::kMaxScreenRows - 1) * 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    LONG x = 0, y = 0;
    plat::CellToPixelIn(c.rows, c.col, c.row, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // The screen's last cell, centre included, fits a mouse message's 16-bit coordinates.
  EXPECT_LE((plat::kMaxScreenCols - 1) * plat::kCellW + plat::kCellW / 2, 0x7FFF);
  EXPECT_LE((plat::kMaxScreenRows - 1) * plat::kCellH + plat::kCellH / 2, 0x7FFF);
  LONG cx = 0, cy = 0;
  plat::CellRectToPixels(25, CellRect{0, 0, 300000000, 300000000}, nullptr, nullptr, &cx, &cy);
  EXPECT_EQ(cx, INT32_MAX);
  EXPECT_EQ(cy, INT32_MAX);
}

struct RectCase {
  const char* what;
  int rows;
  LONG x, y, cx, cy;
  CellRect cells;
};

TEST(Cells, PixelRectanglesCoverWholeCellsFromTheirLowerLeftCorner) {
  const RectCase cases[] = {
      {"the whole box", 25, 0, 0, 640, 400, {0, 0, 80, 25}},
      {"a window in the top rows", 25, 16, 320, 160, 80, {2, 0, 20, 5}},
      {"a size that is not a whole number of cells", 25, 0, 0, 150, 40, {0, 23, 18, 2}},
      {"a corner between cells", 25, 4, 8, 16, 16, {0, 24, 2, 1}},
      {"partly left of and below the screen", 25, -12, -20, 32, 48, {-2, 24, 4, 3}},
      {"no size", 25, 8, 16, 0, -16, {1, 24, 0, 0}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CellRect r = plat::PixelRectToCells(c.rows, c.x, c.y, c.cx, c.cy);
    EXPECT_EQ(r.col, c.cells.col);
    EXPECT_EQ(r.row, c.cells.row);
    EXPECT_EQ(r.cols, c.cells.cols);
    EXPECT_EQ(r.rows, c.cells.rows);
    // Back to pixels: the rectangle of whole cells, on the cell grid.
    LONG x = 0, y = 0, cx = 0, cy = 0;
    plat::CellRectToPixels(c.rows, r, &x, &y, &cx, &cy);
    EXPECT_EQ(x, r.col * plat::kCellW);
    EXPECT_EQ(y, (c.rows - r.row - r.rows) * plat::kCellH);
    EXPECT_EQ(cx, r.cols * plat::kCellW);
    EXPECT_EQ(cy, r.rows * plat::kCellH);
    // A rectangle already on the grid comes back unchanged.
    const CellRect again = plat::PixelRectToCells(c.rows, x, y, cx, cy);
    EXPECT_EQ(again.col, r.col);
    EXPECT_EQ(again.row, r.row);
  }
}

}  // namespace
}  // namespace core_test
