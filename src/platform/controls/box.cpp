/*
 * Writes the edges, then the corners, and leaves the interior cells untouched.
 */
#include "controls/box.h"

namespace plat {

void DrawBox(Surface& s, Role role) {
  const int cols = s.cols(), rows = s.rows();
  // Skips the corner columns: with 5 columns, c runs from 1 to 3.
  for (int c = 1; c < cols - 1; ++c) {
    s.Put(c, 0, U'\u2500', role);
    s.Put(c, rows - 1, U'\u2500', role);
  }
  for (int r = 1; r < rows - 1; ++r) {
    s.Put(0, r, U'\u2502', role);
    s.Put(cols - 1, r, U'\u2502', role);
  }
  // On a one-row surface the bottom corners land on the top ones.
  s.Put(0, 0, U'\u250C', role);
  s.Put(cols - 1, 0, U'\u2510', role);
  s.Put(0, rows - 1, U'\u2514', role);
  s.Put(cols - 1, rows - 1, U'\u2518', role);
}

}  // namespace plat
