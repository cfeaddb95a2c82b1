#include "display/compositor.h"

#include <algorithm>

#include "desk_values.h"
#include "display/surface.h"
#include "internal/surface_box.h"

namespace plat::display {

namespace {

const Cell kDesktop{U' ', Role::Desktop, kAttrNone};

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

// The screen cells a layer covers.
CellRect AreaOf(const CellRect& rect, const CellRect& clip, int cols, int rows) {
  return Intersect(Intersect(clip, rect), CellRect{0, 0, cols, rows});
}

// Copies the layer's row r (a screen row inside the area it covers) onto the screen.
void CopyRow(Surface& screen, const Layer& layer, const Surface& src, const CellRect& area, int r) {
  const Cell background{U' ', Role::Window, kAttrNone};
  const int right = area.col + area.cols;  // one past the last column covered
  // The columns of the area that the surface covers; the rest shows the background.
  const int srcLeft = std::max(area.col, layer.rect.col);
  const int srcRight = std::min(right, layer.rect.col + src.cols());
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

// Copies the rows of the layer that `rows` names (screen rows, any order; those outside the layer
// are passed over); all rows of it when `rows` is null.
void CopyLayer(Surface& screen, const Layer& layer, const std::vector<int>* rows) {
  const CellRect area = AreaOf(layer.rect, layer.clip, screen.cols(), screen.rows());
  if (area.cols <= 0 || area.rows <= 0 || !layer.surface) return;
  const int bottom = area.row + area.rows;
  if (rows && std::none_of(rows->begin(), rows->end(),
                           [&](int r) { return r >= area.row && r < bottom; })) {
    return;  // nothing to copy: spare the lock
  }
  const SurfaceBox::Locked locked = layer.surface->Lock();
  const Surface& src = *locked;
  if (!rows) {
    for (int r = area.row; r < bottom; ++r) CopyRow(screen, layer, src, area, r);
    return;
  }
  for (int r : *rows) {
    if (r >= area.row && r < bottom) CopyRow(screen, layer, src, area, r);
  }
}

}  // namespace

Surface ComposeLayers(const std::vector<Layer>& layers, int cols, int rows) {
  Surface screen(cols, rows, kDesktop);
  for (const Layer& layer : layers) CopyLayer(screen, layer, nullptr);
  return screen;
}

void Compositor::MarkRows(int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, screen_.rows());
  for (int r = from; r < to; ++r) {
    if (dirty_[r]) continue;
    dirty_[r] = 1;
    todo_.push_back(r);
  }
}

void Compositor::MarkArea(const Layer& layer) {
  const CellRect area = AreaOf(layer.rect, layer.clip, screen_.cols(), screen_.rows());
  if (area.cols > 0) MarkRows(area.row, area.row + area.rows);
}

void Compositor::MarkArea(const Placed& layer) { MarkArea(Layer{nullptr, layer.rect, layer.clip}); }

// A row's layers are the same, in the same order, as in the last frame unless a layer at some
// place in the stacking order differs from the one there before: then the rows both cover are
// recomposed. Of the layers that stayed, the rows their surfaces marked.
void Compositor::MarkLayerChanges(const std::vector<Layer>& layers) {
  const size_t n = std::max(layers.size(), last_.size());
  for (size_t i = 0; i < n; ++i) {
    const Layer* now = i < layers.size() ? &layers[i] : nullptr;
    const Placed* before = i < last_.size() ? &last_[i] : nullptr;
    if (now && before && now->surface == before->surface && now->rect == before->rect &&
        now->clip == before->clip) {
      continue;
    }
    if (now) MarkArea(*now);
    if (before) MarkArea(*before);
  }
  for (const Layer& layer : layers) {
    if (!layer.surface) continue;
    const CellRect area = AreaOf(layer.rect, layer.clip, screen_.cols(), screen_.rows());
    const SurfaceBox::Locked locked = layer.surface->Lock();
    Surface& src = *locked;
    if (src.ChangedFrom() >= src.ChangedTo()) continue;
    if (area.cols > 0) {
      const int from = std::max(src.ChangedFrom() + layer.rect.row, area.row);
      const int to = std::min(src.ChangedTo() + layer.rect.row, area.row + area.rows);
      for (int r = from; r < to; ++r) {
        if (src.RowChanged(r - layer.rect.row)) MarkRows(r, r + 1);
      }
    }
    src.ClearChangedRows();
  }
  // Only the places that changed are written: a frame of the same windows copies no handle.
  last_.resize(layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& layer = layers[i];
    Placed& placed = last_[i];
    if (placed.surface != layer.surface) placed.surface = layer.surface;
    placed.rect = layer.rect;
    placed.clip = layer.clip;
  }
}

// The bottom row is the windows' and, over them, what drawOver draws. The windows' part is kept
// from the frame that last composed it, so that drawOver can draw on it afresh each frame; the
// row is marked only when the result differs from what the last frame showed.
void Compositor::DrawOver(void (*drawOver)(Surface& screen)) {
  const int row = screen_.rows() - 1;
  if (row < 0) return;
  Cell* line = &screen_.at(0, row);
  const size_t cols = static_cast<size_t>(screen_.cols());
  if (dirty_[row]) {
    windowsRow_.assign(line, line + cols);
    if (drawOver) drawOver(screen_);
    drawnOver_ = drawOver != nullptr;
    return;  // marked already
  }
  if (!drawOver && !drawnOver_) return;  // the row shows the windows, as it did
  drawnOver_ = drawOver != nullptr;
  shownRow_.assign(line, line + cols);
  std::copy(windowsRow_.begin(), windowsRow_.end(), line);
  if (drawOver) drawOver(screen_);
  if (std::equal(shownRow_.begin(), shownRow_.end(), line)) {
    screen_.UnmarkRow(row);
  } else {
    screen_.MarkRowChanged(row);
  }
}

Surface& Compositor::Update(const std::vector<Layer>& layers, int cols, int rows,
                            void (*drawOver)(Surface& screen)) {
  for (int r : todo_) dirty_[r] = 0;
  todo_.clear();
  if (screen_.cols() != cols || screen_.rows() != rows) {
    screen_ = Surface(cols, rows, kDesktop);
    dirty_.assign(static_cast<size_t>(screen_.rows()), 0);
    last_.clear();
    windowsRow_.clear();
    MarkRows(0, screen_.rows());
  }
  screen_.ClearChangedRows();
  MarkLayerChanges(layers);
  for (int r : todo_) {
    Cell* line = &screen_.at(0, r);
    std::fill(line, line + screen_.cols(), kDesktop);
  }
  if (!todo_.empty()) {
    for (const Layer& layer : layers) CopyLayer(screen_, layer, &todo_);
  }
  for (int r : todo_) screen_.MarkRowChanged(r);
  DrawOver(drawOver);
  return screen_;
}

}  // namespace plat::display
