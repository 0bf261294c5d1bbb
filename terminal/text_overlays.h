#pragma once
// The player's overlays (player/layout.h) as text over the picture's cells:
// the information box, the messages, the paused mark and the help in the
// player's own words and places (the help in pages where it does not fit),
// and the timeline bar with its text and the sections marked on the bottom
// two lines. The player lays them out on a drawable; here
// one cell stands for 8 x 10 of its pixels at a text unit of 1, one glyph
// and one text line of its font, so that its boxes and lines fall on whole
// cells.

#include "player/layout.h"
#include "player/player.h"
#include "terminal/half_blocks.h"

namespace retrace {

inline constexpr int cell_view_w = 8, cell_view_h = 10;

// The drawable the player lays its overlays on for a terminal of cols x rows.
PlayerView cell_player_view(int cols, int rows);
// The drawable pixel at the centre of a cell (for the mouse).
inline int cell_view_x(int col) { return col * cell_view_w + cell_view_w / 2; }
inline int cell_view_y(int row) { return row * cell_view_h + cell_view_h / 2; }

// Writes the overlays of `layout` (made for cell_player_view(grid.cols,
// grid.rows)) into the grid's cells.
void draw_text_overlays(const OverlayLayout& layout, const PlayerState& state, CellGrid& grid);

}  // namespace retrace
