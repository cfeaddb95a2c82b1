// The compositor: combines window surfaces into the screen. The display thread keeps a
// Compositor, which recomposes only the screen rows that changed since its last frame; tests and
// the test desktop compose a screen whole (ComposeLayers). Compose() in display.h feeds either
// the window core's visible layers (display/feed.h); tests can feed them layers of their own.
#pragma once

#include <memory>
#include <vector>

#include "desk_values.h"
#include "internal/surface_box.h"

namespace plat::display {

// Copies the layers, bottom to top, onto a cols x rows screen of Role::Desktop blanks. Each layer
// covers the part of its rect that lies inside its clip and the screen; where the layer's surface
// is smaller than its rect the window's background shows. A wide character cut by any clip edge
// becomes a blank, whether it belongs to the layer or lies below it. The surfaces are locked one
// at a time while they are copied. Leaves the surfaces' changed rows as they are.
Surface ComposeLayers(const std::vector<Layer>& layers, int cols, int rows);

// The screen kept from frame to frame. Each Update recomposes only the rows that may differ from
// the last frame: a row a surface marked changed, the rows a layer covers or covered when it came,
// went, moved, was clipped otherwise or changed its place in the stacking order, and every row when
// the screen's size changed. It takes (clears) the changed rows of the surfaces it composes. A
// screen row is built as ComposeLayers builds it, from the desktop up, so the screen always equals
// ComposeLayers of the same layers.
//
// Owned by one thread (the display thread); not thread-safe itself. The surfaces are locked one at
// a time, twice in a frame: once to take their changed rows, once to copy the rows recomposed. A
// paint between the two shows in the next frame (its rows stay marked).
class Compositor {
 public:
  // Brings the screen up to date and returns it. `drawOver`, when given, draws over the screen's
  // bottom row (the hint row) and nothing else; it runs every frame, on the windows' row, and the
  // row counts as changed only when what it shows differs from the last frame. The returned
  // screen's changed rows are those that differ from the last frame (every row on the first and
  // after a resize); the next Update clears them. The caller may set its cursor.
  Surface& Update(const std::vector<Layer>& layers, int cols, int rows,
                  void (*drawOver)(Surface& screen) = nullptr);
  // How many screen rows the last Update composed from the layers.
  int RowsComposed() const { return static_cast<int>(todo_.size()); }

 private:
  struct Placed {
    std::shared_ptr<SurfaceBox> surface;  // held, so that no new surface takes its address
    CellRect rect;
    CellRect clip;
  };
  void MarkRows(int from, int to);
  void MarkArea(const Layer& layer);
  void MarkArea(const Placed& layer);
  void MarkLayerChanges(const std::vector<Layer>& layers);
  void DrawOver(void (*drawOver)(Surface& screen));

  Surface screen_;
  std::vector<Placed> last_;      // the layers of the last frame, bottom to top
  std::vector<uint8_t> dirty_;    // per screen row: to be recomposed this frame
  std::vector<int> todo_;         // the rows marked in dirty_, in the order they were marked
  std::vector<Cell> windowsRow_;  // the bottom row as the windows left it, before drawOver
  std::vector<Cell> shownRow_;    // the bottom row as the last frame showed it
  bool drawnOver_ = false;        // the last frame drew over the bottom row
};

}  // namespace plat::display
