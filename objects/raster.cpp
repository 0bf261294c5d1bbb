#include "objects/raster.h"

#include <algorithm>
#include <cstring>

#include "objects/mesh_state.h"
#include "runtime/image_page.h"
#include "runtime/show.h"

namespace retrace {

namespace {

constexpr std::int16_t wrap16(int value) { return static_cast<std::int16_t>(value); }

// Exact division by a small count without a divide instruction: for n in
// 1..799, r[n] = ceil(2^41 / n), and floor(a * r[n] / 2^41) = floor(a / n) for
// every 0 <= a <= 2^31, because a * (r[n] * n - 2^41) < 2^31 * 2^10 = 2^41.
// The edge walk divides by its row count, the gradient by its width when that
// is this small, and the divisions truncate toward zero, so the sign is taken
// off first and put back after.
struct Reciprocals {
  std::uint64_t of[edge_table_rows]{};
};
constexpr Reciprocals make_reciprocals() {
  Reciprocals r;
  for (std::uint64_t n = 1; n < edge_table_rows; ++n) r.of[n] = ((std::uint64_t{1} << 41) + n - 1) / n;
  return r;
}
constexpr Reciprocals reciprocals = make_reciprocals();

// trunc(d * 65,536 / n) for a 16-bit difference d and 1 <= n <= 799: 16.16
// pixels per row. The dividend's magnitude is at most 2^31.
inline std::int32_t column_step(std::int16_t d, int n) {
  const std::uint64_t magnitude = static_cast<std::uint64_t>(d < 0 ? -d : d);
  const std::uint64_t q = (magnitude * reciprocals.of[n]) >> 25;  // * 2^16 / 2^41
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(d < 0 ? 0 - q : q));
}

// trunc(short_delta(d) * 256 / n) for 1 <= n <= 799, kept to 16 bits: 8.8
// texels per row or per pixel. The dividend's magnitude is at most 2^15.
inline std::int16_t texel_step(int d, int n) {
  const int scaled = short_delta(d) * 256;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  const std::uint64_t q = (magnitude * reciprocals.of[n]) >> 41;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(scaled < 0 ? 0 - q : q));
}

// The same quotient for any divisor other than 0, as the gradient needs: its
// width can be any 16-bit value, though in the show it is always small.
inline std::int16_t texel_step_any(int d, int width) {
  const int magnitude = width < 0 ? -width : width;
  if (magnitude < edge_table_rows) {
    const std::int16_t q = texel_step(d, magnitude);
    return width < 0 ? wrap16(-q) : q;
  }
  return wrap16(short_delta(d) * 256 / width);
}

inline void widen_rows(RasterTriangle& t, std::int16_t y) {
  t.min_row = std::min(t.min_row, y);
  t.max_row = std::max(t.max_row, y);
}

// walk_edge with its rows already checked: both corner rows in 0..799.
inline void walk(RasterTriangle& t, EdgeTables& tables, int a, int b) {
  const std::int16_t ya = t.y[a], yb = t.y[b];
  widen_rows(t, ya);
  widen_rows(t, yb);
  if (ya == yb) return;  // a horizontal edge writes no rows

  const bool down = ya < yb;
  const int n = down ? yb - ya : ya - yb;
  // Steps from a toward b, truncated toward zero: 16.16 pixels and 8.8 texels
  // per row. The column difference is 16-bit like the columns themselves.
  std::int32_t sx = column_step(wrap16(t.x[b] - t.x[a]), n);
  std::int16_t su = texel_step(t.u[b] - t.u[a], n);
  std::int16_t sv = texel_step(t.v[b] - t.v[a], n);

  // Down the screen: left side, from a. Up: right side, from b, with the
  // steps' signs turned (32-bit and 16-bit negation, wrapping).
  const int top = down ? a : b;
  EdgeRecord* row = (down ? tables.left : tables.right).data() + t.y[top];
  if (!down) {
    sx = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sx));
    su = wrap16(-su);
    sv = wrap16(-sv);
  }

  // 16.16 and 8.8 accumulators starting at the top corner with zero fraction.
  std::uint32_t x = static_cast<std::uint32_t>(static_cast<std::uint16_t>(t.x[top])) << 16;
  std::uint16_t u = static_cast<std::uint16_t>(t.u[top] << 8);
  std::uint16_t v = static_cast<std::uint16_t>(t.v[top] << 8);
  const EdgeRecord* const end = row + n + 1;
  for (; row != end; ++row) {
    row->x = static_cast<std::int16_t>(x >> 16);
    row->u = static_cast<std::uint16_t>(u >> 8);
    row->v = static_cast<std::uint16_t>(v >> 8);
    x += static_cast<std::uint32_t>(sx);
    u = static_cast<std::uint16_t>(u + su);
    v = static_cast<std::uint16_t>(v + sv);
  }
}

// The span fill works on eight texels at a time: their map positions are
// formed together (plain 16-bit lanes, which wrap as the accumulators do),
// then the texels are copied one by one, in the order the row runs, so that a
// map page that is also the draw page reads exactly what the row has written.
typedef std::uint16_t Lanes __attribute__((vector_size(16)));
constexpr int lanes = 8;

// Copies `count` texels to draw positions `position`, `position` + 1, ...,
// wrapping past 65,535 to 0.
void fill_row_wrapping(const std::uint8_t* map, std::uint8_t* draw, std::uint16_t position,
                       std::uint32_t count, std::uint16_t u, std::uint16_t v, std::int16_t du,
                       std::int16_t dv) {
  for (std::uint32_t i = 0; i < count; ++i) {
    draw[static_cast<std::uint16_t>(position + i)] = map[(v & 0xFF00u) | (u >> 8)];
    u = static_cast<std::uint16_t>(u + du);
    v = static_cast<std::uint16_t>(v + dv);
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

void walk_edge(RasterTriangle& t, EdgeTables& tables, int a, int b) { walk(t, tables, a, b); }

void span_gradient(RasterTriangle& t, const EdgeTables& tables) {
  const std::int16_t y0 = t.y[0], y1 = t.y[1], y2 = t.y[2];
  t.middle_row = std::max(std::min(y0, y1), std::min(std::max(y0, y1), y2));  // the median
  const EdgeRecord& left = tables.left[static_cast<std::size_t>(t.middle_row)];
  const EdgeRecord& right = tables.right[static_cast<std::size_t>(t.middle_row)];
  t.width = wrap16(right.x - left.x);
  if (t.width == 0) return;
  // Signed divisions truncated toward zero; a negative width divides with its
  // sign. -128 * 256 / -1 = 32,768 is kept as -32,768, the same step mod 65,536.
  t.du = texel_step_any(right.u - left.u, t.width);
  t.dv = texel_step_any(right.v - left.v, t.width);
}

void fill_triangle(const RasterTriangle& t, const EdgeTables& tables, const ImagePage& map,
                   ImagePage& draw) {
  const std::uint8_t* const texels = map.data();
  std::uint8_t* const page = draw.data();
  // The lanes' offsets along a row, and eight pixels' worth of gradient.
  const Lanes ramp = {0, 1, 2, 3, 4, 5, 6, 7};
  const Lanes ramp_u = ramp * static_cast<std::uint16_t>(t.du);
  const Lanes ramp_v = ramp * static_cast<std::uint16_t>(t.dv);
  const auto step_u = static_cast<std::uint16_t>(lanes * t.du);
  const auto step_v = static_cast<std::uint16_t>(lanes * t.dv);
  for (int y = t.min_row; y <= t.max_row; ++y) {
    const EdgeRecord& left = tables.left[static_cast<std::size_t>(y)];
    // Compared unsigned, as page offsets: a negative column reads as 65,536 + x.
    const auto lx = static_cast<std::uint16_t>(left.x);
    const auto rx = static_cast<std::uint16_t>(tables.right[static_cast<std::size_t>(y)].x);
    if (lx >= rx) continue;
    std::uint32_t count = static_cast<std::uint32_t>(rx - lx);
    const auto position = static_cast<std::uint16_t>(screen_width * y + lx);
    const auto u = static_cast<std::uint16_t>(left.u << 8);
    const auto v = static_cast<std::uint16_t>(left.v << 8);
    if (position + count > static_cast<std::uint32_t>(page_size)) {
      fill_row_wrapping(texels, page, position, count, u, v, t.du, t.dv);
      continue;
    }
    std::uint8_t* out = page + position;
    Lanes lane_u = ramp_u + u, lane_v = ramp_v + v;
    for (;;) {
      const Lanes index = (lane_v & 0xFF00) | (lane_u >> 8);
      std::uint16_t at[lanes];
      std::memcpy(at, &index, sizeof at);
      const std::uint32_t run = std::min<std::uint32_t>(count, lanes);
      for (std::uint32_t k = 0; k < run; ++k) out[k] = texels[at[k]];
      if (count <= lanes) break;
      count -= lanes;
      out += lanes;
      lane_u += step_u;
      lane_v += step_v;
    }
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

  walk(t, tables, 0, 1);
  walk(t, tables, 1, 2);
  walk(t, tables, 2, 0);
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
