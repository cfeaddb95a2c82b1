#include "display/compositor.h"

#include <algorithm>
#include <mutex>

namespace plat::display {

namespace {

bool IsWideLeft(const Cell& c) { return c.ch != 0 && CellWidth(c.ch) == 2; }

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

  std::lock_guard<std::mutex> lock(layer.surface->mutex);
  const Surface& src = layer.surface->surface;
  for (int r = area.row; r < area.row + area.rows; ++r) {
    for (int c = area.col; c < right; ++c) {
      const int sc = c - layer.rect.col;
      const int sr = r - layer.rect.row;
      Cell cell = src.Contains(sc, sr) ? src.at(sc, sr) : background;
      // Half a wide character, its other half clipped away, shows as a blank.
      if ((cell.ch == 0 && c == area.col) || (IsWideLeft(cell) && c == right - 1)) cell.ch = U' ';
      screen.at(c, r) = cell;
    }
    // A wide character below, half covered by this layer, loses its visible half too.
    if (area.col > 0 && IsWideLeft(screen.at(area.col - 1, r))) {
      screen.at(area.col - 1, r).ch = U' ';
    }
    if (right < screen.cols() && screen.at(right, r).ch == 0) screen.at(right, r).ch = U' ';
  }
}

}  // namespace

Surface ComposeLayers(const std::vector<Layer>& layers, int cols, int rows) {
  Surface screen(cols, rows, Cell{U' ', Role::Desktop, kAttrNone});
  for (const Layer& layer : layers) CopyLayer(screen, layer);
  return screen;
}

}  // namespace plat::display
