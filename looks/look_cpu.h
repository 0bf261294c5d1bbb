#pragma once
// The looks (platform/screen_look.h) drawn on the processor, for a window
// whose OpenGL would itself run on the processor, far more slowly than this.
// The same rules as the shader (looks/look_shader.glsl), to within a
// level of what it draws:
// - every look is separable: a screen column takes at most three picture
//   columns, a screen row at most three picture rows, in shares fixed by the
//   size alone. So the weights are worked out once per size, each picture
//   row is stretched across once per picture, and a screen row is a blend of
//   at most three stretched rows, or a copy of the row above where it takes
//   the same ones (most rows, when the picture is enlarged).
// - crt: the level sampled as in the sharp look (the span along a line the
//   beam's spot) goes through a table per screen row that holds the beam
//   line's profile, the grille's stripe and the level's square and root.
//
// Pictures and the surface are 4 bytes a pixel in the layout given; nothing
// here knows which window system shows the result.

#include <cstdint>
#include <vector>

#include "looks/look_constants.h"  // the crt look's, generated from looks/look_constants.txt
#include "looks/overlay.h"
#include "platform/colours.h"
#include "platform/screen_geometry.h"
#include "platform/screen_look.h"

namespace retrace {

// One screen pixel along an axis: the picture pixels it takes (already kept
// within the picture, as the shader's texture reads are) and their weights,
// in 256ths that add up to 256, the precision of a texture unit's blend.
struct CpuTap {
  std::uint16_t index[3] = {0, 0, 0};
  std::uint16_t weight[3] = {256, 0, 0};
  bool operator==(const CpuTap&) const = default;
};

// The taps of each screen pixel along an axis of `screen_pixels` for a look:
// sharp the area shares (sharp_taps), pixels the picture pixel under the
// centre, crt the area shares with a span of at least `crt_spot_span` along
// the lines (`along_lines`) and as sharp down.
std::vector<CpuTap> cpu_look_taps(Look look, bool along_lines, int picture_pixels, int screen_pixels);

// The crt look's tables (a sampled level to what the look makes of it at a
// screen row, for the colour whose stripe the screen column is or another)
// take the sampled level in quarters: the look's steepest slope is some 1.6,
// so whole levels would round to two apart.
inline constexpr int crt_level_steps = 4;
inline constexpr int crt_table_size = 255 * crt_level_steps + 1;

// Everything that depends on the look and the size alone, and room for the
// work of a draw.
struct CpuLookPlan {
  Look look = Look::sharp;
  ColourLayout layout = bgra_layout;
  int surface_w = 0, surface_h = 0;
  ScreenRect rect;
  std::vector<CpuTap> columns, rows;  // for each screen column and row of rect
  // At least as large as the picture, each screen pixel takes two picture
  // pixels a way at most, and the shader blends them with one bilinear
  // texture read: rounded to a whole level across, then down, as texture
  // units do (Mesa's does exactly that). Smaller, it adds up to three a way
  // in single precision; here in 256ths, rounded once.
  bool bilinear = true;
  // crt: for each row of rect, 3 tables of crt_table_size levels: for the
  // colour of the column's stripe, for the other two, and for the alpha byte
  // (all 255).
  std::vector<std::uint8_t> crt_levels;
  // crt: for each byte of a row of rect, the table it takes (its first entry).
  std::vector<std::uint16_t> crt_table_of_byte;
  // Work: each picture row stretched across (in 256ths of a level); for crt,
  // one screen row's sampled levels in quarters.
  std::vector<std::uint16_t> across;
  std::vector<std::uint16_t> row;
};

// The plan for a look on a surface of w x h with the picture at `rect`
// (picture_rect), pixels laid out as `layout`.
CpuLookPlan make_cpu_look_plan(Look look, ColourLayout layout, int surface_w, int surface_h, const ScreenRect& rect);

// Draws the picture (320x200, 4 bytes a pixel in the plan's layout; for crt,
// make_crt_picture's, looks/crt_picture.h) into its rectangle on `surface`
// (rows `pitch` bytes apart) in the plan's look. Leaves the rest of the
// surface alone.
void draw_cpu_look(CpuLookPlan& plan, const std::uint8_t* picture, std::uint8_t* surface, int pitch);

// The surface outside the picture's rectangle in `colour` (4 bytes as they
// go in memory), the monitor's border.
void fill_cpu_border(const CpuLookPlan& plan, std::uint32_t colour, std::uint8_t* surface, int pitch);

// Blends an overlay (straight alpha) onto the surface, 1:1 at its place and
// cut at the surface's edges, as OpenGL's blending does.
void blend_cpu_overlay(const OverlayImage& overlay, ColourLayout layout, int surface_w, int surface_h,
                       std::uint8_t* surface, int pitch);

}  // namespace retrace
