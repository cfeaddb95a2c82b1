// Find as you type in the container, as far as other parts of the desktop see it: printable
// characters typed in a container move its cursor to the next record (in the view's order,
// wrapping) whose name begins with them; a pause of kFindPause, a cursor key, any other key of
// the container's, a click or the loss of the focus starts a new search.
#pragma once

#include <chrono>
#include <string>

#include "pmapi.h"

namespace plat::cnr {

// A longer pause between two keys starts a new search.
constexpr auto kFindPause = std::chrono::milliseconds(1000);

// What the container's search has gathered so far (UTF-8, as typed), for the hint row to show
// ("Find: abc"); empty when no search is on: nothing typed yet, or the pause has passed (read on
// the desktop's clock, DesktopNow). On the container's own thread; "" for a window that is no
// container.
std::string ContainerFindText(HWND cnr);

}  // namespace plat::cnr
