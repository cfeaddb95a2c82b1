// The single-line box that menus and the frame's window list are drawn in.
#pragma once

#include "display/surface.h"

namespace plat {

// Draws a single-line border, corners included, along the edges of the whole surface.
void DrawBox(Surface& s, Role role);

}  // namespace plat
