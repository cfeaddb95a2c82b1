// Painting a window: its surface under its lock for WM_PAINT, invalidation that may wait for
// the next frame, and the overlay windows drawn above the rest.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "desk_values.h"
#include "internal/surface_box.h"
#include "pmapi.h"

namespace plat {

// Painting on the window's own thread: gives the window's surface, sized to the window in cells,
// under its lock. Destroying the scope validates the window and tells the display the screen
// changed. Used by every control's WM_PAINT, and by WinDefWindowProc's.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd);
  // A paint that writes rows [fromRow, toRow) alone, the others holding what the window's last
  // paint drew: only those rows are kept and compared. Resized() tells when it cannot be so.
  PaintScope(HWND hwnd, int fromRow, int toRow);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  Surface& surface();
  bool ok() const { return box_ != nullptr; }
  // The surface changed its size for this paint: whatever the last paint drew is gone, and a
  // paint of some rows must paint all (every row is marked).
  bool Resized() const { return resized_; }

 private:
  HWND hwnd_;
  std::shared_ptr<SurfaceBox> box_;
  std::optional<SurfaceBox::Locked> surface_;  // holds the surface lock while the scope paints
  // The surface as the paint found it (the rows it paints, from fromRow_): the rows the paint
  // really changed are marked for the compositor, not every row it wrote (a paint fills and
  // redraws the window whole).
  Surface before_;
  int fromRow_ = 0;
  bool whole_ = true;  // before_ is the whole surface
  bool resized_ = false;
};

// Invalidates the window alone for a paint no earlier than `due`: a change that may wait for the
// next frame. An invalidation due sooner stands; a `due` already past is now.
void InvalidateFrom(HWND hwnd, std::chrono::steady_clock::time_point due);

// A window drawn above every ordinary window and not clipped by its parent (menus, message
// boxes, the window list). Set right after creation, before the window is shown.
void SetOverlay(HWND hwnd, bool overlay);

}  // namespace plat
