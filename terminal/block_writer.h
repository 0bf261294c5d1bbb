#pragma once
// The escape sequences that draw a cell grid (terminal/half_blocks.h): 24-bit
// colours (SGR 38;2 and 48;2) and the upper-half block, or a space where both
// halves are alike, or a cell's text character. Against the grid already on the screen only the cells
// that changed are written, the cursor moved past the rest, and a colour is
// sent only when it differs from the one in force.

#include <string>

#include "terminal/half_blocks.h"

namespace retrace {

// Appends to `out` what turns the screen from `shown` into `next`, the grid's
// top-left cell at the screen's cell (origin_col, origin_row), both from 0.
// An empty `shown` (or one of another size) draws every cell. The colours in
// force afterwards are left unknown to the next call: it sends them again.
void write_cells(const CellGrid& shown, const CellGrid& next, int origin_col, int origin_row, std::string& out);

// The upper half block, U+2580, in UTF-8.
inline constexpr const char* upper_half_block = "\xE2\x96\x80";

}  // namespace retrace
