#pragma once
// The sine warp: the fractal in the map page, rippled into the draw page.

#include <array>
#include <cstdint>

namespace retrace {

struct ImagePage;
struct TablesState;
struct WarpState;

// The warp palette, written into the shadow with three ramps: red of entries
// 0-127 rising 0 towards 63, red of 128-191 falling 63 towards 0, blue of
// 128-255 falling 63 towards 0. Every other level keeps its value.
void warp_palette(TablesState& tables);

// Fills warp_dx_table from the dx phase p and warp_dy_table from the dy
// phase q, moving each phase on by one; then warp_shift = 2 * sine[p] with
// the new p. `sine` is the amplitude-32 sine_table.
void build_warp_tables(WarpState& warp, const std::array<std::int16_t, 256>& sine);

// Rows 20-179 of `destination` (bytes 6,400 to 57,599) from `source` at
// displaced positions; reads only the source.
void warp_frame(const ImagePage& source, ImagePage& destination, const WarpState& warp);

}  // namespace retrace
