// The character cell in pixels and the largest screen the desktop uses: the window core converts
// with them, the display clamps a terminal's size to them.
#pragma once

namespace plat {

// The API works in pixels, origin lower left, y up; the screen in cells, row 0 at the top. One
// character cell is 8 x 16 pixels.
constexpr int kCellW = 8;
constexpr int kCellH = 16;
// The largest screen the desktop uses: a mouse message carries its position as two 16-bit
// pixel coordinates, so every cell's pixels (its centre included) must stay below 32,768. A
// larger terminal shows the desktop in its top-left 4,095 x 2,047 cells.
constexpr int kMaxScreenCols = 0x7FFF / kCellW;  // 4,095
constexpr int kMaxScreenRows = 0x7FFF / kCellH;  // 2,047

}  // namespace plat
