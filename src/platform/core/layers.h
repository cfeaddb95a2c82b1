// What the screen shows of the windows: the core's side of the display's feed (display/feed.h),
// which the compositor's tests call directly too.
#pragma once

#include <vector>

#include "internal/surface_box.h"

namespace plat {

// The visible windows, bottom to top: top-level windows in z-order each followed by its
// descendants, overlays last. Taken under the desktop lock; surfaces are locked by the reader.
std::vector<Layer> VisibleLayers();

// The text cursor of the focus window, in screen cells, or {-1,-1}.
void FocusCursor(int* col, int* row);

}  // namespace plat
