// Cells and pixels: the one conversion between the API's pixels and the screen's cells, the
// windows' rectangles in cells, and the screen's size.
#pragma once

#include "desk_values.h"
#include "internal/cells.h"
#include "pmapi.h"

namespace plat {

// The API works in pixels, origin lower left, y up; the screen in cells, row 0 at the top (the
// cell's size and the largest screen: internal/cells.h). The functions below are the only
// conversions between the two.
// The conversions within a box `rows` cells tall: a window, or the whole screen for desktop
// pixels. A pixel point becomes the cell holding it (floor division, so a point left of or below
// the box lies in a negative column or a row past the box's last); a cell becomes its lower-left
// pixel corner (a cell so far off that its pixels do not fit a LONG takes the nearest LONG). A
// pixel rectangle covers the cells from the one holding its lower-left corner, cx / 8 columns and
// cy / 16 rows (none for a size of 0 or less); a cell rectangle gives its lower-left corner and its
// size.
void PixelToCellIn(int rows, LONG x, LONG y, int* col, int* row);
void CellToPixelIn(int rows, int col, int row, LONG* x, LONG* y);
CellRect PixelRectToCells(int rows, LONG x, LONG y, LONG cx, LONG cy);
void CellRectToPixels(int rows, const CellRect& r, LONG* x, LONG* y, LONG* cx, LONG* cy);
// The window's rectangle in absolute screen cells (not clipped).
CellRect WindowScreenCells(HWND hwnd);
// Window-relative pixel point -> window-relative cell (row 0 at the window's top), and back (the
// pixel point returned is the cell's lower-left corner).
void PixelToCell(HWND hwnd, LONG x, LONG y, int* col, int* row);
void CellToPixel(HWND hwnd, int col, int row, LONG* x, LONG* y);
// The window-relative cell under a mouse message's position (mp1); outside the window (while it
// holds the capture) the cell lies outside too.
void MouseCell(HWND hwnd, MPARAM mp1, int* col, int* row);
// Size of the desktop in cells.
int ScreenCols();
int ScreenRows();
// The rows from the top where windows are placed (maximized, minimized, moved onto the screen,
// centred): the screen's, less its bottom row while the hint row shows there (core/hints.h).
// Pixels still count from the screen's bottom.
int WorkRows();
// The rectangle moved, never sized, as little as it must be to lie wholly on a screen of this
// size; one wider or taller than the screen goes to its left or top edge (and is drawn clipped),
// so that its top row and left corner stay in reach.
CellRect KeepOnScreen(CellRect r, int screenCols, int screenRows);

}  // namespace plat
