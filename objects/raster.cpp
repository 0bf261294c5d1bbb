#include "objects/raster.h"

#include <algorithm>
#include <cstring>

#include "objects/mesh_state.h"
#include "runtime/x86_kernels.h"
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

// Rows 0 .. count - 1 of one side from its start and steps, into `row` on.
inline void write_rows(EdgeRecord* row, int count, std::uint32_t x, std::uint32_t sx, std::uint16_t u,
                       std::int16_t su, std::uint16_t v, std::int16_t sv) {
  for (EdgeRecord *r = row, *const end = row + count; r != end; ++r) {
    r->x = static_cast<std::int16_t>(x >> 16);
    r->u = static_cast<std::uint16_t>(u >> 8);
    r->v = static_cast<std::uint16_t>(v >> 8);
    x += sx;
    u = static_cast<std::uint16_t>(u + su);
    v = static_cast<std::uint16_t>(v + sv);
  }
}

// One non-horizontal edge as the walk sees it: the table it goes into, its
// top row, its row count and its 16.16 and 8.8 accumulators at the top corner
// (zero fractions) with their steps per row. Row k of the edge holds the
// accumulators after k steps, which in wrapping arithmetic is the start plus
// k times the step, so its rows can be formed in any order.
struct Edge {
  bool down;  // down the screen: the left table; up: the right table
  int top, rows;
  std::uint32_t x, sx;
  std::uint16_t u, v;
  std::int16_t su, sv;
};

// The edge from corner a to corner b. On one row (n = 0, whose reciprocal is
// 0) it comes out with zero steps; draw_facing_triangle makes such an edge
// but never uses it.
inline Edge make_edge(const RasterTriangle& t, int a, int b) {
  const std::int16_t ya = t.y[a], yb = t.y[b];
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
  if (!down) {
    sx = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sx));
    su = wrap16(-su);
    sv = wrap16(-sv);
  }
  return Edge{down,
              t.y[top],
              n + 1,
              static_cast<std::uint32_t>(static_cast<std::uint16_t>(t.x[top])) << 16,
              static_cast<std::uint32_t>(sx),
              static_cast<std::uint16_t>(t.u[top] << 8),
              static_cast<std::uint16_t>(t.v[top] << 8),
              su,
              sv};
}

inline EdgeRecord* table_rows(EdgeTables& tables, const Edge& e) {
  return (e.down ? tables.left : tables.right).data() + e.top;
}

inline void write_edge(EdgeTables& tables, const Edge& e) {
  write_rows(table_rows(tables, e), e.rows, e.x, e.sx, e.u, e.su, e.v, e.sv);
}

// walk_edge with its rows already checked: both corner rows in 0..799.
inline void walk(RasterTriangle& t, EdgeTables& tables, int a, int b) {
  widen_rows(t, t.y[a]);
  widen_rows(t, t.y[b]);
  if (t.y[a] == t.y[b]) return;  // a horizontal edge writes no rows
  write_edge(tables, make_edge(t, a, b));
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

namespace {

// What the span fill keeps for a whole triangle.
struct SpanFill {
  const std::uint8_t* texels;
  std::uint8_t* page;
  std::int16_t du, dv;
  Lanes ramp_u, ramp_v;  // the lanes' offsets along a row
  std::uint16_t step_u, step_v;  // eight pixels' worth of gradient

  SpanFill(const ImagePage& map, ImagePage& draw, std::int16_t du_, std::int16_t dv_)
      : texels(map.data()), page(draw.data()), du(du_), dv(dv_) {
    const Lanes ramp = {0, 1, 2, 3, 4, 5, 6, 7};
    ramp_u = ramp * static_cast<std::uint16_t>(du);
    ramp_v = ramp * static_cast<std::uint16_t>(dv);
    step_u = static_cast<std::uint16_t>(lanes * du);
    step_v = static_cast<std::uint16_t>(lanes * dv);
  }

  // One row at page position row_position (320 * y, modulo 65,536), from the
  // left side's record up to, not including, the right side's column.
  void row(std::uint16_t row_position, const EdgeRecord& left, std::int16_t right_x) const {
    // Compared unsigned, as page offsets: a negative column reads as 65,536 + x.
    const auto lx = static_cast<std::uint16_t>(left.x);
    const auto rx = static_cast<std::uint16_t>(right_x);
    if (lx >= rx) return;
    std::uint32_t count = static_cast<std::uint32_t>(rx - lx);
    const auto position = static_cast<std::uint16_t>(row_position + lx);
    const auto u = static_cast<std::uint16_t>(left.u << 8);
    const auto v = static_cast<std::uint16_t>(left.v << 8);
    if (position + count > static_cast<std::uint32_t>(page_size)) {
      fill_row_wrapping(texels, page, position, count, u, v, du, dv);
      return;
    }
    std::uint8_t* out = page + position;
    Lanes lane_u = ramp_u + u, lane_v = ramp_v + v;
    for (;;) {
      const Lanes index = (lane_v & 0xFF00) | (lane_u >> 8);
      const std::uint32_t run = std::min<std::uint32_t>(count, lanes);
      for (std::uint32_t k = 0; k < run; ++k) out[k] = texels[index[k]];
      if (count <= lanes) break;
      count -= lanes;
      out += lanes;
      lane_u += step_u;
      lane_v += step_v;
    }
  }
};

}  // namespace

void fill_triangle(const RasterTriangle& t, const EdgeTables& tables, const ImagePage& map,
                   ImagePage& draw) {
  const SpanFill fill(map, draw, t.du, t.dv);
  const int last_row = t.max_row;
  auto row_position = static_cast<std::uint16_t>(screen_width * t.min_row);
  for (int y = t.min_row; y <= last_row; ++y, row_position = static_cast<std::uint16_t>(row_position + screen_width))
    fill.row(row_position, tables.left[static_cast<std::size_t>(y)], tables.right[static_cast<std::size_t>(y)].x);
}

namespace {

// One side's accumulators as they run down its rows.
struct Side {
  std::uint32_t x, sx;
  std::uint16_t u, v;
  std::int16_t su, sv;

  // Edge e's accumulators at row y.
  static Side at(const Edge& e, int y) {
    const int k = y - e.top;
    return Side{e.x + static_cast<std::uint32_t>(k) * e.sx, e.sx,
                static_cast<std::uint16_t>(e.u + k * e.su), static_cast<std::uint16_t>(e.v + k * e.sv), e.su, e.sv};
  }
  EdgeRecord record() const {
    return EdgeRecord{static_cast<std::int16_t>(x >> 16), static_cast<std::uint16_t>(u >> 8),
                      static_cast<std::uint16_t>(v >> 8)};
  }
  void step() {
    x += sx;
    u = static_cast<std::uint16_t>(u + su);
    v = static_cast<std::uint16_t>(v + sv);
  }
};

// Which walked edge (0: corner 0 to 1, 1: 1 to 2, 2: 2 to 0) each table
// takes over the rows above the middle row, below it, and at it.
struct EdgeRoles {
  std::uint8_t left_above = 0, left_below = 0, left_holder = 0;
  std::uint8_t right_above = 0, right_below = 0, right_holder = 0;
};

// The directions of the three walked edges as one number 0..26: per edge 0
// up the screen, 1 horizontal, 2 down, in base 3.
constexpr int direction_pattern(int y0, int y1, int y2) {
  const auto direction = [](int from, int to) { return (from < to) - (from > to) + 1; };
  return direction(y0, y1) + 3 * direction(y1, y2) + 9 * direction(y2, y0);
}

// The roles for every pattern of directions a triangle with corners on at
// least two rows can have, worked out once by the general rule: edges that
// run down go into the left table, the others that are not horizontal into
// the right one; of two edges in one table the later walked holds the middle
// row, and the one whose top row is the triangle's top covers the rows above
// it. Each pattern is worked out on corner rows from 0..2 that have it.
struct EdgeRolesTable {
  EdgeRoles of[27]{};
};
constexpr EdgeRolesTable make_edge_roles() {
  EdgeRolesTable table;
  constexpr int rows[] = {0, 1, 2};
  for (int y0 : rows)
    for (int y1 : rows)
      for (int y2 : rows) {
        if (y0 == y1 && y1 == y2) continue;
        const int ys[3] = {y0, y1, y2};
        const int middle = std::max(std::min(y0, y1), std::min(std::max(y0, y1), y2));
        int left[2] = {}, right[2] = {}, lefts = 0, rights = 0;
        for (int e = 0; e < 3; ++e) {
          const int ya = ys[e], yb = ys[(e + 1) % 3];
          if (ya == yb) continue;
          if (ya < yb) left[lefts++] = e; else right[rights++] = e;
        }
        const auto top_of = [&ys](int e) { return std::min(ys[e], ys[(e + 1) % 3]); };
        const auto split = [&](const int (&es)[2], int n, std::uint8_t& above, std::uint8_t& below,
                               std::uint8_t& holder) {
          above = below = holder = static_cast<std::uint8_t>(es[0]);
          if (n == 2) {
            holder = static_cast<std::uint8_t>(es[1]);
            if (top_of(es[0]) == middle) above = static_cast<std::uint8_t>(es[1]);
            else below = static_cast<std::uint8_t>(es[1]);
          }
        };
        EdgeRoles& r = table.of[direction_pattern(y0, y1, y2)];
        split(left, lefts, r.left_above, r.left_below, r.left_holder);
        split(right, rights, r.right_above, r.right_below, r.right_holder);
      }
  return table;
}
constexpr EdgeRolesTable edge_roles = make_edge_roles();

// draw_triangle after the facing test. The result is that of the three edge
// walks, the gradient and the fill one after another, but the rows are made
// once: each row's two records are formed, stored in the tables and filled
// from at the same time.
//
// Which record a table row ends with: the edges that run down go into the
// left table, those that run up into the right one, and of two edges in one
// table the later walked wins the row they share. With corner rows T <= M <= B
// (M the middle one), one table holds a single edge over T..B; the other
// holds the edges T..M and M..B (or a single one, when two corners share a
// row), which share row M.
[[gnu::always_inline]] inline bool draw_facing_triangle(RasterTriangle& t, EdgeTables& tables, const ImagePage& map,
                                                        ImagePage& draw) {
  // Guard: the edge tables hold rows 0..799 only, so a triangle with a corner
  // row outside them is skipped whole. The page itself needs no guard: every
  // write position and every map index is taken modulo 65,536. No triangle of
  // the scenes (rows 1..201) is affected.
  const auto [low, high] = std::minmax({t.y[0], t.y[1], t.y[2]});
  if (low < 0 || high >= edge_table_rows) return false;
  for (const std::int16_t y : t.y) widen_rows(t, y);
  if (t.min_row == t.max_row) return false;  // all corners on one row: no rows written

  // All three edges in walking order (a horizontal one is made too, and not
  // used), and from the pattern of their directions, which edge each table
  // takes above the middle row, below it and at it.
  const Edge edges[3] = {make_edge(t, 0, 1), make_edge(t, 1, 2), make_edge(t, 2, 0)};
  const EdgeRoles& roles = edge_roles.of[direction_pattern(t.y[0], t.y[1], t.y[2])];
  const int top = t.min_row, bottom = t.max_row;
  const int middle = t.middle_row = std::max(std::min(t.y[0], t.y[1]), std::min(std::max(t.y[0], t.y[1]), t.y[2]));
  const Edge* const left_above = &edges[roles.left_above];
  const Edge* const left_below = &edges[roles.left_below];
  const Edge* const left_holder = &edges[roles.left_holder];
  const Edge* const right_above = &edges[roles.right_above];
  const Edge* const right_below = &edges[roles.right_below];
  const Edge* const right_holder = &edges[roles.right_holder];

  // The gradient from the middle row's records.
  const EdgeRecord left_middle = Side::at(*left_holder, middle).record();
  const EdgeRecord right_middle = Side::at(*right_holder, middle).record();
  t.width = wrap16(right_middle.x - left_middle.x);
  // Judged at the middle row alone: with no width there the rows are walked
  // (in the same single pass) but not filled.
  const bool fills = t.width != 0;
  if (fills) {
    t.du = texel_step_any(right_middle.u - left_middle.u, t.width);
    t.dv = texel_step_any(right_middle.v - left_middle.v, t.width);
  }

  const SpanFill fill(map, draw, fills ? t.du : 0, fills ? t.dv : 0);
  EdgeRecord* const left_rows = tables.left.data();
  EdgeRecord* const right_rows = tables.right.data();
  auto row_position = static_cast<std::uint16_t>(screen_width * top);
  const auto row = [&](int y, const EdgeRecord& l, const EdgeRecord& r) {
    left_rows[y] = l;
    right_rows[y] = r;
    if (fills) fill.row(row_position, l, r.x);  // the same way for every row of a triangle
    row_position = static_cast<std::uint16_t>(row_position + screen_width);
  };
  Side l = Side::at(*left_above, top), r = Side::at(*right_above, top);
  for (int y = top; y < middle; ++y) {
    row(y, l.record(), r.record());
    l.step();
    r.step();
  }
  row(middle, left_middle, right_middle);
  l = Side::at(*left_below, middle + 1);
  r = Side::at(*right_below, middle + 1);
  for (int y = middle + 1; y <= bottom; ++y) {
    row(y, l.record(), r.record());
    l.step();
    r.step();
  }
  return fills;
}

}  // namespace

bool draw_triangle(RasterTriangle& t, EdgeTables& tables, const ImagePage& map, ImagePage& draw) {
  t.min_row = 10000;
  t.max_row = -10000;
  if (facing_area(t) > 0) return false;  // clockwise: turned away from the viewer
  return draw_facing_triangle(t, tables, map, draw);
}

void draw_mesh(Show& show) {
  draw_mesh(show.work.mesh, show.work.raster.edge_tables, show.map_page(), show.draw_page());
}

// The whole rasteriser is inlined here (draw_facing_triangle is), so all of it
// gets the AVX2 build.
RETRACE_AVX2_CLONES
void draw_mesh(const MeshState& mesh, EdgeTables& tables, const ImagePage& map, ImagePage& draw) {
  // Each vertex's corner values once, rather than once for every triangle
  // that uses it: screen column and row, map column and row. First for the
  // mesh's vertices; a face that names a vertex beyond them (none of the
  // show's do) extends the range to it.
  std::int16_t column[max_vertices], row[max_vertices];
  std::uint8_t map_column[max_vertices], map_row[max_vertices];
  const Point* const normals = mesh.view_normals();
  int ready = 0;
  const auto prepare = [&](int up_to) {
    for (; ready < up_to; ++ready) {
      const auto n = static_cast<std::size_t>(ready);
      column[n] = wrap16(mesh.view_vertices[n].x + 160);
      row[n] = wrap16(mesh.view_vertices[n].y + 100);
      map_column[n] = static_cast<std::uint8_t>((normals[n].x >> 8) + 128);
      map_row[n] = static_cast<std::uint8_t>((normals[n].y >> 8) + 128);
    }
  };
  prepare(std::min<int>(mesh.vertex_count, max_vertices));

  // The faces to draw, in drawing order: those whose numbers lie inside their
  // tables (the tables' capacities bound every index read here, whatever the
  // counts and vertex numbers hold) and that face the viewer. Collected
  // without a branch on the facing test, which goes either way at random.
  std::uint16_t facing[max_faces];
  int facing_count = 0;
  const int count = std::min<int>(mesh.face_count, max_faces);
  for (int i = 0; i < count; ++i) {
    const std::uint16_t face = mesh.draw_order[static_cast<std::size_t>(i)];
    if (face >= max_faces) continue;
    const auto& corners = mesh.face_list[face].corner;
    const int highest = std::max({corners[0], corners[1], corners[2]});
    if (highest >= max_vertices) continue;
    if (highest >= ready) prepare(highest + 1);
    RasterTriangle t;
    for (int c = 0; c < 3; ++c) {
      t.x[c] = column[corners[c]];
      t.y[c] = row[corners[c]];
    }
    facing[facing_count] = face;
    facing_count += facing_area(t) <= 0;
  }

  for (int i = 0; i < facing_count; ++i) {
    const auto& corners = mesh.face_list[facing[i]].corner;
    RasterTriangle t;
    for (int c = 0; c < 3; ++c) {
      const std::uint16_t n = corners[c];
      t.x[c] = column[n];
      t.y[c] = row[n];
      t.u[c] = map_column[n];
      t.v[c] = map_row[n];
    }
    draw_facing_triangle(t, tables, map, draw);
  }
}

}  // namespace retrace
