// A window's surface with its lock, and a layer of the screen: the values the window core keeps
// (one surface per window) and the display composes (the visible layers), in a header of their
// own that both include. The cell and surface values themselves are in desk_values.h.
#pragma once

#include <memory>

#include "desk_values.h"
#include "internal/guarded.h"

namespace plat {

// A window's surface with the lock that guards it: the window's own thread paints under the
// lock, the compositor copies under it.
using SurfaceBox = Guarded<Surface>;

// One window on the screen as the compositor takes it.
struct Layer {
  std::shared_ptr<SurfaceBox> surface;
  CellRect rect;  // where the surface's (0,0) lies on the screen
  CellRect clip;  // the part of the screen it may cover (parents' clipping applied)
};

}  // namespace plat
