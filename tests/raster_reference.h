/*
 * Draws a mesh's faces in draw order, each textured from the map page at places given by its
 * corners' normals. draw_triangle rejects a face by its signed area or its rows, then walk_edge
 * enters the edges in the left and right tables, span_gradient takes one texture step for the
 * whole triangle, and fill_triangle copies texels between the tables. The tables are shared and
 * not cleared between triangles: a closed outline writes both at each row from min_row to max_row,
 * so all three edges must be walked before either is read.
 */
#pragma once
// The triangle rasteriser written the plain way, one row and one pixel at a
// time, every position taken modulo 65,536 as it is formed: the behaviour the
// fast rasteriser must reproduce byte for byte, in the draw page and in the
// edge tables. The row guard (corners outside rows 0..799 skip the triangle)
// and the table bounds of draw_mesh are the fast rasteriser's own choices and
// are repeated here as they stand.

#include <algorithm>
#include <cstdint>

#include "objects/mesh_state.h"
#include "objects/raster.h"
#include "runtime/image_page.h"
#include "runtime/show.h"

namespace retrace::reference {

inline std::int16_t wrap16(int value) { return static_cast<std::int16_t>(value); }

inline RasterTriangle triangle_from_mesh(const MeshState& mesh, std::uint16_t face) {
  RasterTriangle t;
  for (int c = 0; c < 3; ++c) {
    const std::uint16_t vertex = mesh.face_list[face].corner[c];
    t.x[c] = wrap16(mesh.view_vertices[vertex].x + 160);
    t.y[c] = wrap16(mesh.view_vertices[vertex].y + 100);
    // The high byte of the normal, moved from signed to 0..255: a component of 0 gives 128, and
    // -256 gives 127.
    t.u[c] = static_cast<std::uint8_t>((mesh.view_normals()[vertex].x >> 8) + 128);
    t.v[c] = static_cast<std::uint8_t>((mesh.view_normals()[vertex].y >> 8) + 128);
  }
  return t;
}

// Each product is cut to 16 bits before the subtraction, so a large triangle can change sign:
// corners (0,0), (300,0), (0,200) give 60,000, which wraps to -5,536 and passes as drawable.
inline std::int16_t facing_area(const RasterTriangle& t) {
  const int a = wrap16(t.x[1] - t.x[0]) * wrap16(t.y[2] - t.y[0]);
  const int b = wrap16(t.x[2] - t.x[0]) * wrap16(t.y[1] - t.y[0]);
  return wrap16(wrap16(a) - wrap16(b));
}

// Downward edges go to the left table and upward ones to the right, both stepped from their top
// corner. A level edge only widens the row range, as its n of 0 can't divide.
inline void walk_edge(RasterTriangle& t, EdgeTables& tables, int a, int b) {
  const std::int16_t ya = t.y[a], yb = t.y[b];
  for (const std::int16_t y : {ya, yb}) {
    if (y < t.min_row) t.min_row = y;
    if (y > t.max_row) t.max_row = y;
  }
  if (ya == yb) return;
  const int n = ya < yb ? yb - ya : ya - yb;
  std::int32_t sx = std::int32_t{wrap16(t.x[b] - t.x[a])} * 65536 / n;
  std::int16_t su = wrap16(short_delta(t.u[b] - t.u[a]) * 256 / n);
  std::int16_t sv = wrap16(short_delta(t.v[b] - t.v[a]) * 256 / n);
  const bool down = ya < yb;
  const int top = down ? a : b;
  if (!down) {
    // Negated as unsigned because a step of -2^31 has no positive 32-bit counterpart.
    sx = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sx));
    su = wrap16(-su);
    sv = wrap16(-sv);
  }
  auto& table = down ? tables.left : tables.right;
  // Both end rows are written, so where two edges of one side meet, the later call's record stays.
  // The truncated step can fall short: x from 0 to 1 over 3 rows steps by 21,845 and ends at
  // 65,535, still column 0.
  for (int k = 0; k <= n; ++k) {
    // x = floor((X_t * 65,536 + k * sx) / 65,536) in 32-bit arithmetic.
    const std::uint32_t x = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(t.x[top])) << 16) +
                            static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(sx);
    const auto u = static_cast<std::uint16_t>((t.u[top] << 8) + k * su);
    const auto v = static_cast<std::uint16_t>((t.v[top] << 8) + k * sv);
    EdgeRecord& row = table[static_cast<std::size_t>(t.y[top] + k)];
    row.x = static_cast<std::int16_t>(x >> 16);
    row.u = static_cast<std::uint16_t>(u >> 8);
    row.v = static_cast<std::uint16_t>(v >> 8);
  }
}

inline void span_gradient(RasterTriangle& t, const EdgeTables& tables) {
  std::int16_t rows[3] = {t.y[0], t.y[1], t.y[2]};
  std::sort(rows, rows + 3);
  t.middle_row = rows[1];
  const EdgeRecord& left = tables.left[static_cast<std::size_t>(t.middle_row)];
  const EdgeRecord& right = tables.right[static_cast<std::size_t>(t.middle_row)];
  t.width = wrap16(right.x - left.x);
  // Leaves du and dv unset rather than divide by zero; draw_triangle tests width before filling.
  if (t.width == 0) return;
  t.du = wrap16(short_delta(right.u - left.u) * 256 / t.width);
  t.dv = wrap16(short_delta(right.v - left.v) * 256 / t.width);
}

inline void fill_triangle(const RasterTriangle& t, const EdgeTables& tables, const ImagePage& map,
                          ImagePage& draw) {
  for (int y = t.min_row; y <= t.max_row; ++y) {
    const EdgeRecord& left = tables.left[static_cast<std::size_t>(y)];
    const EdgeRecord& right = tables.right[static_cast<std::size_t>(y)];
    // Read as unsigned, a left x of -5 becomes 65,531, so a row starting off the left edge is
    // normally skipped whole, not clipped.
    const auto lx = static_cast<std::uint16_t>(left.x);
    const auto rx = static_cast<std::uint16_t>(right.x);
    if (lx >= rx) continue;
    auto u = static_cast<std::uint16_t>(left.u << 8);
    auto v = static_cast<std::uint16_t>(left.v << 8);
    for (int x = lx; x < rx; ++x) {
      const auto texel = static_cast<std::uint16_t>(256 * (v >> 8) + (u >> 8));
      // The right column is excluded, and the index wraps at 65,536 as the texel's does.
      draw[static_cast<std::uint16_t>(screen_width * y + x)] = map[texel];
      u = static_cast<std::uint16_t>(u + t.du);
      v = static_cast<std::uint16_t>(v + t.dv);
    }
  }
}

inline bool draw_triangle(RasterTriangle& t, EdgeTables& tables, const ImagePage& map, ImagePage& draw) {
  // Starting values beyond any accepted row, so the first edge replaces both.
  t.min_row = 10000;
  t.max_row = -10000;
  if (reference::facing_area(t) > 0) return false;
  // Must come before walk_edge, which indexes the tables by row unchecked.
  for (const std::int16_t y : t.y)
    if (y < 0 || y >= edge_table_rows) return false;
  reference::walk_edge(t, tables, 0, 1);
  reference::walk_edge(t, tables, 1, 2);
  reference::walk_edge(t, tables, 2, 0);
  if (t.min_row == t.max_row) return false;
  reference::span_gradient(t, tables);
  if (t.width == 0) return false;
  reference::fill_triangle(t, tables, map, draw);
  return true;
}

inline void draw_mesh(Show& show) {
  const MeshState& mesh = show.work.mesh;
  const int count = std::min<int>(mesh.face_count, max_faces);
  for (int i = 0; i < count; ++i) {
    // Later faces paint over earlier ones, as no depth is compared.
    const std::uint16_t face = mesh.draw_order[static_cast<std::size_t>(i)];
    if (face >= max_faces) continue;
    const auto& corners = mesh.face_list[face].corner;
    if (corners[0] >= max_vertices || corners[1] >= max_vertices || corners[2] >= max_vertices) continue;
    RasterTriangle t = reference::triangle_from_mesh(mesh, face);
    reference::draw_triangle(t, show.work.raster.edge_tables, show.map_page(), show.draw_page());
  }
}

}  // namespace retrace::reference
