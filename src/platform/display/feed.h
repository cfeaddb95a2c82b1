// What the display takes from the window core: the visible layers to compose, what the desktop
// draws over them (the hint row), the text cursor, and where input goes. The core hands the
// display these functions (SetFeed) when it first starts; the display knows nothing else of the
// core.
#pragma once

#include <vector>

#include "desk_values.h"
#include "internal/input_event.h"
#include "internal/surface_box.h"

namespace plat::display {

struct Feed {
  // The visible windows, bottom to top.
  std::vector<Layer> (*visibleLayers)() = nullptr;
  // The text cursor in screen cells, or {-1,-1}.
  void (*focusCursor)(int* col, int* row) = nullptr;
  // Draws over the composed windows what the desktop shows above them.
  void (*drawOver)(Surface& screen) = nullptr;
  // Takes one input event from the display thread.
  void (*deliverInput)(const InputEvent& ev) = nullptr;
};

// Any thread. Without a feed (or with a part of it missing) the screen shows the bare desktop,
// the cursor is hidden and input is dropped.
void SetFeed(const Feed& feed);
Feed CurrentFeed();

}  // namespace plat::display
