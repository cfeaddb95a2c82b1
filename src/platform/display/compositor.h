// The compositor: combines window surfaces into the screen. Compose() in display.h feeds it the
// window core's visible layers (display/feed.h); tests can feed it layers of their own.
#pragma once

#include <vector>

#include "desk_values.h"
#include "internal/surface_box.h"

namespace plat::display {

// Copies the layers, bottom to top, onto a cols x rows screen of Role::Desktop blanks. Each layer
// covers the part of its rect that lies inside its clip and the screen; where the layer's surface
// is smaller than its rect the window's background shows. A wide character cut by any clip edge
// becomes a blank, whether it belongs to the layer or lies below it. The surfaces are locked one
// at a time while they are copied.
Surface ComposeLayers(const std::vector<Layer>& layers, int cols, int rows);

}  // namespace plat::display
