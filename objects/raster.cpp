#include "objects/raster.h"

#include <algorithm>

#include "objects/mesh_state.h"
#include "runtime/image_page.h"
#include "runtime/show.h"

namespace retrace {

namespace {

constexpr std::int16_t wrap16(int value) { return static_cast<std::int16_t>(value); }

// Copies `count` texels along one row. U and V are 8.8 accumulators whose
// integer parts, joined as high byte V and low byte U, form the map index;
// both wrap at 256 texels. The row is split where its page position passes
// 65,535 so that the loop itself needs no wrap.
void fill_span(const std::uint8_t* map, std::uint8_t* draw, std::uint16_t position,
               std::uint32_t count, std::uint16_t u, std::uint16_t v, std::int16_t du,
               std::int16_t dv) {
  const std::uint32_t before_wrap = std::min<std::uint32_t>(count, page_size - position);
  std::uint8_t* out = draw + position;
  std::uint32_t run = before_wrap;
  for (int part = 0; part < 2; ++part) {
    for (std::uint32_t i = 0; i < run; ++i) {
      *out++ = map[(v & 0xFF00u) | (u >> 8)];
      u = static_cast<std::uint16_t>(u + du);
      v = static_cast<std::uint16_t>(v + dv);
    }
    out = draw;
    run = count - before_wrap;
  }
}

}  // namespace

RasterTriangle triangle_from_mesh(const MeshState& mesh, std::uint16_t face) {
  RasterTriangle t;
  for (int c = 0; c < 3; ++c) {
    const std::uint16_t vertex = mesh.face_list[face].corner[c];
    const Point& position = mesh.view_vertices[vertex];
    const Point& normal = mesh.view_normals()[vertex];
    t.x[c] = wrap16(position.x + 160);
    t.y[c] = wrap16(position.y + 100);
    // An arithmetic shift takes the floor, so any 16-bit normal gives 0..255.
    t.u[c] = static_cast<std::uint8_t>((normal.x >> 8) + 128);
    t.v[c] = static_cast<std::uint8_t>((normal.y >> 8) + 128);
  }
  return t;
}

std::int16_t facing_area(const RasterTriangle& t) {
  const std::int16_t x1 = wrap16(t.x[1] - t.x[0]), y1 = wrap16(t.y[1] - t.y[0]);
  const std::int16_t x2 = wrap16(t.x[2] - t.x[0]), y2 = wrap16(t.y[2] - t.y[0]);
  // Each product keeps its low 16 bits and so does the difference.
  const auto p = static_cast<std::uint16_t>(x1 * y2);
  const auto q = static_cast<std::uint16_t>(x2 * y1);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p - q));
}

void walk_edge(RasterTriangle& t, EdgeTables& tables, int a, int b) {
  const std::int16_t ya = t.y[a], yb = t.y[b];
  t.min_row = std::min({t.min_row, ya, yb});
  t.max_row = std::max({t.max_row, ya, yb});
  if (ya == yb) return;  // a horizontal edge writes no rows

  const int n = ya < yb ? yb - ya : ya - yb;
  // Steps from a toward b, truncated toward zero: 16.16 pixels and 8.8 texels
  // per row. The column difference is 16-bit like the columns themselves, so
  // the 16.16 dividend always fits in 32 bits.
  std::int32_t sx = std::int32_t{wrap16(t.x[b] - t.x[a])} * 65536 / n;
  std::int16_t su = wrap16(short_delta(t.u[b] - t.u[a]) * 256 / n);
  std::int16_t sv = wrap16(short_delta(t.v[b] - t.v[a]) * 256 / n);

  // Down the screen: left side, from a. Up: right side, from b, with the
  // steps' signs turned (32-bit and 16-bit negation, wrapping).
  EdgeRecord* row;
  int top;
  if (ya < yb) {
    row = &tables.left[static_cast<std::size_t>(ya)];
    top = a;
  } else {
    row = &tables.right[static_cast<std::size_t>(yb)];
    top = b;
    sx = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sx));
    su = wrap16(-su);
    sv = wrap16(-sv);
  }

  // 16.16 and 8.8 accumulators starting at the top corner with zero fraction.
  std::uint32_t x = static_cast<std::uint32_t>(static_cast<std::uint16_t>(t.x[top])) << 16;
  std::uint16_t u = static_cast<std::uint16_t>(t.u[top] << 8);
  std::uint16_t v = static_cast<std::uint16_t>(t.v[top] << 8);
  for (int k = 0; k <= n; ++k, ++row) {
    row->x = static_cast<std::int16_t>(x >> 16);
    row->u = static_cast<std::uint16_t>(u >> 8);
    row->v = static_cast<std::uint16_t>(v >> 8);
    x += static_cast<std::uint32_t>(sx);
    u = static_cast<std::uint16_t>(u + su);
    v = static_cast<std::uint16_t>(v + sv);
  }
}

void span_gradient(RasterTriangle& t, const EdgeTables& tables) {
  const std::int16_t y0 = t.y[0], y1 = t.y[1], y2 = t.y[2];
  t.middle_row = std::max(std::min(y0, y1), std::min(std::max(y0, y1), y2));  // the median
  const EdgeRecord& left = tables.left[static_cast<std::size_t>(t.middle_row)];
  const EdgeRecord& right = tables.right[static_cast<std::size_t>(t.middle_row)];
  t.width = wrap16(right.x - left.x);
  if (t.width == 0) return;
  // Signed divisions truncated toward zero; a negative width divides with its
  // sign. -128 * 256 / -1 = 32,768 is kept as -32,768, the same step mod 65,536.
  t.du = wrap16(short_delta(right.u - left.u) * 256 / t.width);
  t.dv = wrap16(short_delta(right.v - left.v) * 256 / t.width);
}

void fill_triangle(const RasterTriangle& t, const EdgeTables& tables, const ImagePage& map,
                   ImagePage& draw) {
  for (int y = t.min_row; y <= t.max_row; ++y) {
    const EdgeRecord& left = tables.left[static_cast<std::size_t>(y)];
    const EdgeRecord& right = tables.right[static_cast<std::size_t>(y)];
    // Compared unsigned, as page offsets: a negative column reads as 65,536 + x.
    const auto lx = static_cast<std::uint16_t>(left.x);
    const auto rx = static_cast<std::uint16_t>(right.x);
    if (lx >= rx) continue;
    const auto position = static_cast<std::uint16_t>(screen_width * y + lx);
    fill_span(map.data(), draw.data(), position, static_cast<std::uint32_t>(rx - lx),
              static_cast<std::uint16_t>(left.u << 8), static_cast<std::uint16_t>(left.v << 8),
              t.du, t.dv);
  }
}

bool draw_triangle(RasterTriangle& t, EdgeTables& tables, const ImagePage& map, ImagePage& draw) {
  t.min_row = 10000;
  t.max_row = -10000;
  if (facing_area(t) > 0) return false;  // clockwise: turned away from the viewer

  // Guard: the edge tables hold rows 0..799 only, so a triangle with a corner
  // row outside them is skipped whole. The page itself needs no guard: every
  // write position and every map index is taken modulo 65,536. No triangle of
  // the scenes (rows 1..201) is affected.
  const auto [low, high] = std::minmax({t.y[0], t.y[1], t.y[2]});
  if (low < 0 || high >= edge_table_rows) return false;

  walk_edge(t, tables, 0, 1);
  walk_edge(t, tables, 1, 2);
  walk_edge(t, tables, 2, 0);
  if (t.min_row == t.max_row) return false;  // all corners on one row: no rows written

  span_gradient(t, tables);
  if (t.width == 0) return false;  // judged at the middle row alone

  fill_triangle(t, tables, map, draw);
  return true;
}

void draw_mesh(Show& show) {
  const MeshState& mesh = show.work.mesh;
  EdgeTables& tables = show.work.raster.edge_tables;
  const ImagePage& map = *show.map_page;
  ImagePage& draw = *show.draw_page;

  // The tables' capacities bound every index read here, whatever the counts
  // and vertex numbers hold; the meshes of the show stay well inside them.
  const int count = std::min<int>(mesh.face_count, max_faces);
  for (int i = 0; i < count; ++i) {
    const std::uint16_t face = mesh.draw_order[static_cast<std::size_t>(i)];
    if (face >= max_faces) continue;
    const auto& corners = mesh.face_list[face].corner;
    if (corners[0] >= max_vertices || corners[1] >= max_vertices || corners[2] >= max_vertices)
      continue;
    RasterTriangle t = triangle_from_mesh(mesh, face);
    draw_triangle(t, tables, map, draw);
  }
}

}  // namespace retrace
