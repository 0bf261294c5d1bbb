#pragma once
// The triangle rasteriser: paints the mesh into the draw page back to front,
// each triangle filled row by row with texels of the map page addressed by its
// corners' rotated normals (an environment map). Integer work only.

#include <array>
#include <cstdint>

#include "objects/raster_state.h"

namespace retrace {

struct Show;
struct ImagePage;
struct MeshState;

// A texture-coordinate difference taken modulo 256 into -128..127, so that
// interpolation goes the short way round the 256-texel circle: 128 and -128
// give -128, 200 gives -56, -200 gives 56. short_delta(d) * 256 is d shifted
// left by 8 within 16 bits, read as signed.
constexpr std::int16_t short_delta(int d) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(d));
}

// One triangle as the rasteriser sees it: the corners' screen positions and
// texture coordinates, and what the set-up derives from them.
struct RasterTriangle {
  std::array<std::int16_t, 3> x{}, y{};  // screen column and row, y downward
  std::array<std::uint8_t, 3> u{}, v{};  // map column and map row
  std::int16_t min_row = 10000, max_row = -10000;
  std::int16_t middle_row = 0;
  std::int16_t width = 0;        // right x - left x at the middle row
  std::int16_t du = 0, dv = 0;   // 8.8 texels per pixel along a row
};

// The corners of `face` as the rasteriser reads them: view vertex x + 160 and
// y + 100 (16-bit), texture coordinates floor(normal / 256) + 128. The face
// and its vertex numbers must lie within their tables; draw_mesh checks.
RasterTriangle triangle_from_mesh(const MeshState& mesh, std::uint16_t face);

// Twice the signed screen area: (X1-X0)(Y2-Y0) - (X2-X0)(Y1-Y0) in 16-bit
// arithmetic. Positive means clockwise on the screen, that is turned away.
std::int16_t facing_area(const RasterTriangle& t);

// Widens min_row/max_row by both corner rows, then writes one side into the
// left table (edge running down) or the right table (running up). Both corner
// rows must lie in 0..799; draw_triangle guarantees that.
void walk_edge(RasterTriangle& t, EdgeTables& tables, int a, int b);

// Sets middle_row, width and (when width is not 0) du, dv from the tables.
void span_gradient(RasterTriangle& t, const EdgeTables& tables);

// Fills rows min_row..max_row (within 0..799) of the draw page, each from its
// left x up to but not including its right x.
void fill_triangle(const RasterTriangle& t, const EdgeTables& tables, const ImagePage& map,
                   ImagePage& draw);

// The whole treatment of one triangle whose corners are set: facing test,
// row guard, edge walk, gradient, fill. Returns whether it reached the fill.
bool draw_triangle(RasterTriangle& t, EdgeTables& tables, const ImagePage& map, ImagePage& draw);

// Every triangle of draw_order, back to front, into the draw page.
void draw_mesh(Show& show);
// The same on plain data: the mesh as the per-frame stages leave it.
void draw_mesh(const MeshState& mesh, EdgeTables& tables, const ImagePage& map, ImagePage& draw);

}  // namespace retrace
