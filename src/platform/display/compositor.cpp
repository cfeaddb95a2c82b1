#include "display/compositor.h"

#include <algorithm>

#include "desk_values.h"
#include "display/surface.h"
#include "internal/surface_box.h"

namespace plat::display {

namespace {

// No character below U+1100 is wide, which spares the table for almost every cell.
bool IsWideLeft(const Cell& c) { return c.ch >= 0x1100 && CellWidth(c.ch) == 2; }

CellRect Intersect(const CellRect& a, const CellRect& b) {
  const int c0 = std::max(a.col, b.col);
  const int r0 = std::max(a.row, b.row);
  const int c1 = std::min(a.col + a.cols, b.col + b.cols);
  const int r1 = std::min(a.row + a.rows, b.row + b.rows);
  if (c0 >= c1 || r0 >= r1) return CellRect{c0, r0, 0, 0};
  return CellRect{c0, r0, c1 - c0, r1 - r0};
}

void CopyLayer(Surface& screen, const Layer& layer) {
  const CellRect area =
      Intersect(Intersect(layer.clip, layer.rect), CellRect{0, 0, screen.cols(), screen.rows()});
  if (area.cols <= 0 || area.rows <= 0 || !layer.surface) return;
  const Cell background{U' ', Role::Window, kAttrNone};
  const int right = area.col + area.cols;  // one past the last column covered

  const SurfaceBox::Locked locked = layer.surface->Lock();
  const Surface& src = *locked;
  // The columns of the area that the surface covers; the rest shows the background.
  const int srcLeft = std::max(area.col, layer.rect.col);
  const int srcRight = std::min(right, layer.rect.col + src.cols());
  for (int r = area.row; r < area.row + area.rows; ++r) {
    Cell* line = &screen.at(0, r);
    const int sr = r - layer.rect.row;
    if (sr >= 0 && sr < src.rows() && srcLeft < srcRight) {
      std::fill(line + area.col, line + srcLeft, background);
      const Cell* from = &src.at(srcLeft - layer.rect.col, sr);
      std::copy(from, from + (srcRight - srcLeft), line + srcLeft);
      std::fill(line + srcRight, line + right, background);
    } else {
      std::fill(line + area.col, line + right, background);
    }
    // Half a wide character, its other half clipped away, shows as a blank.
    if (line[area.col].ch == 0) line[area.col].ch = U' ';
    if (IsWideLeft(line[right - 1])) line[right - 1].ch = U' ';
    // A wide character below, half covered by this layer, loses its visible half too.
    if (area.col > 0 && IsWideLeft(line[area.col - 1])) line[area.col - 1].ch = U' ';
    if (right < screen.cols() && line[right].ch == 0) line[right].ch = U' ';
  }
}

}  // namespace

Surface ComposeLayers(const std::vector<Layer>& layers, int cols, int rows) {
  Surface screen(cols, rows, Cell{U' ', Role::Desktop, kAttrNone});
  for (const Layer& layer : layers) CopyLayer(screen, layer);
  return screen;
}

}  // namespace plat::display
