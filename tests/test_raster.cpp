// The rasteriser's pieces: short_delta, corner set-up, facing test, edge walk,
// middle-row gradient and the half-open, wrapping spans.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/mesh_state.h"
#include "objects/raster.h"
#include "runtime/image_page.h"

namespace retrace {
namespace {

struct Corner {
  int x, y, u, v;
};

RasterTriangle make_triangle(Corner c0, Corner c1, Corner c2) {
  RasterTriangle t;
  const Corner corners[3] = {c0, c1, c2};
  for (int c = 0; c < 3; ++c) {
    t.x[c] = static_cast<std::int16_t>(corners[c].x);
    t.y[c] = static_cast<std::int16_t>(corners[c].y);
    t.u[c] = static_cast<std::uint8_t>(corners[c].u);
    t.v[c] = static_cast<std::uint8_t>(corners[c].v);
  }
  return t;
}

// Every record of both tables set to one recognisable value, so that a test
// can tell which rows an edge wrote.
constexpr EdgeRecord sentinel{-777, 0x5A5, 0xA5A};

std::unique_ptr<EdgeTables> sentinel_tables() {
  auto tables = std::make_unique<EdgeTables>();
  tables->left.fill(sentinel);
  tables->right.fill(sentinel);
  return tables;
}

bool is_sentinel(const EdgeRecord& r) {
  return r.x == sentinel.x && r.u == sentinel.u && r.v == sentinel.v;
}

TEST(ShortDelta, ReducesModulo256IntoMinus128To127) {
  const struct {
    int d, expected;
  } cases[] = {
      {0, 0},      {1, 1},     {127, 127}, {128, -128}, {-128, -128}, {200, -56},
      {-200, 56},  {255, -1},  {-255, 1},  {-1, -1},    {129, -127},  {-129, 127},
  };
  for (const auto& c : cases) EXPECT_EQ(short_delta(c.d), c.expected) << "d = " << c.d;
}

TEST(ShortDelta, Times256IsAShiftLeftBy8Within16Bits) {
  // Every difference of two texture coordinates, 0..255 each.
  for (int d = -255; d <= 255; ++d) {
    const auto shifted = static_cast<std::int16_t>(static_cast<std::uint16_t>(d << 8));
    EXPECT_EQ(short_delta(d) * 256, shifted) << "d = " << d;
  }
}

TEST(TriangleFromMesh, ScreenPositionsAndTextureCoordinatesOfTheCorners) {
  auto mesh = std::make_unique<MeshState>();
  // Normal components and the texture coordinate floor(n / 256) + 128.
  const struct {
    std::int16_t n;
    int expected;
  } coords[] = {
      {-32768, 0}, {-257, 126}, {-256, 127}, {-1, 127}, {0, 128}, {255, 128}, {256, 129}, {32767, 255},
  };
  for (const auto& c : coords) {
    mesh->face_list[3].corner = {5, 6, 7};
    mesh->view_vertices[5] = {-60, -50, 1234};
    mesh->view_vertices[6] = {32700, -32700, 0};  // 16-bit wrap of the centre offset
    mesh->view_vertices[7] = {0, 0, 0};
    mesh->view_normals()[5] = {c.n, 0, 0};
    mesh->view_normals()[6] = {0, c.n, 0};
    mesh->view_normals()[7] = {c.n, c.n, -32768};
    const RasterTriangle t = triangle_from_mesh(*mesh, 3);
    EXPECT_EQ(t.u[0], c.expected) << "nx = " << c.n;
    EXPECT_EQ(t.v[0], 128);
    EXPECT_EQ(t.u[1], 128);
    EXPECT_EQ(t.v[1], c.expected) << "ny = " << c.n;
    EXPECT_EQ(t.u[2], c.expected);
    EXPECT_EQ(t.v[2], c.expected);
    EXPECT_EQ(t.x[0], 100);
    EXPECT_EQ(t.y[0], 50);
    EXPECT_EQ(t.x[1], 32860 - 65536);
    EXPECT_EQ(t.y[1], -32600);
    EXPECT_EQ(t.x[2], 160);
    EXPECT_EQ(t.y[2], 100);
  }
}

TEST(FacingArea, SignFollowsTheWindingIn16BitArithmetic) {
  const struct {
    RasterTriangle t;
    int expected;
  } cases[] = {
      // Counter-clockwise on a screen whose y grows downward: drawn.
      {make_triangle({100, 50, 0, 0}, {100, 54, 0, 0}, {104, 50, 0, 0}), -16},
      // The same corners the other way round: turned away.
      {make_triangle({100, 50, 0, 0}, {104, 50, 0, 0}, {100, 54, 0, 0}), 16},
      // On one line, and all three on one point.
      {make_triangle({0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}), 0},
      {make_triangle({7, 7, 0, 0}, {7, 7, 0, 0}, {7, 7, 0, 0}), 0},
      // 200 * 200 = 40,000 keeps its low 16 bits: -25,536.
      {make_triangle({0, 0, 0, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}), -25536},
  };
  for (const auto& c : cases) EXPECT_EQ(facing_area(c.t), c.expected);
}

// One edge from corner 0 to corner 1, walked on tables full of sentinels.
struct EdgeCase {
  const char* name;
  Corner a, b;
  bool left;  // the table it must land in
  int top_row;
  std::vector<int> x, u, v;  // rows top_row, top_row + 1, ...
};

TEST(WalkEdge, RowsOfOneEdge) {
  const EdgeCase cases[] = {
      {"down, x grows: bottom row one column short", {10, 0, 0, 0}, {11, 3, 0, 0}, true, 0,
       {10, 10, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"down, x falls: ends on the corner", {11, 0, 0, 0}, {10, 3, 0, 0}, true, 0,
       {11, 10, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"up edge: right table from its top corner", {10, 3, 0, 0}, {11, 0, 0, 0}, false, 0,
       {11, 10, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"negative columns take the floor", {0, 5, 0, 0}, {-1, 7, 0, 0}, true, 5,
       {0, -1, -1}, {0, 0, 0}, {0, 0, 0}},
      {"step toward zero, then floor", {0, 5, 0, 0}, {-1, 8, 0, 0}, true, 5,
       {0, -1, -1, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // u: 200 reduces to -56, su = -3,584; v: 128 reduces to -128, sv = -8,192.
      {"u and v take the short way round", {20, 10, 10, 0}, {20, 14, 210, 128}, true, 10,
       {20, 20, 20, 20, 20}, {10, 252, 238, 224, 210}, {0, 224, 192, 160, 128}},
      {"a difference of 128 goes down", {0, 0, 0, 0}, {0, 2, 128, 128}, true, 0,
       {0, 0, 0}, {0, 192, 128}, {0, 192, 128}},
      {"the same side as an up edge", {0, 2, 128, 128}, {0, 0, 0, 0}, false, 0,
       {0, 0, 0}, {0, 64, 128}, {0, 64, 128}},
      // 256 / 3 and -256 / 3 truncate to 85 and -85: a rising u ends short of
      // its corner, a falling v ends on it.
      {"texture steps start from a zero fraction", {0, 0, 0, 0}, {0, 3, 1, 255}, true, 0,
       {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 255, 255, 255}},
      {"one row, exact steps", {5, 798, 1, 2}, {9, 799, 3, 0}, true, 798,
       {5, 9}, {1, 3}, {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tables = sentinel_tables();
    RasterTriangle t = make_triangle(c.a, c.b, {0, 0, 0, 0});
    walk_edge(t, *tables, 0, 1);
    const auto& written = c.left ? tables->left : tables->right;
    const auto& other = c.left ? tables->right : tables->left;
    const int rows = static_cast<int>(c.x.size());
    for (int k = 0; k < rows; ++k) {
      const EdgeRecord& r = written[static_cast<std::size_t>(c.top_row + k)];
      EXPECT_EQ(r.x, c.x[k]) << "row " << c.top_row + k;
      EXPECT_EQ(r.u, c.u[k]) << "row " << c.top_row + k;
      EXPECT_EQ(r.v, c.v[k]) << "row " << c.top_row + k;
    }
    for (int y = 0; y < edge_table_rows; ++y) {
      ASSERT_TRUE(is_sentinel(other[y])) << "other table, row " << y;
      if (y < c.top_row || y >= c.top_row + rows) {
        ASSERT_TRUE(is_sentinel(written[y])) << "row " << y << " outside the edge";
      }
    }
    EXPECT_EQ(t.min_row, c.top_row);
    EXPECT_EQ(t.max_row, c.top_row + rows - 1);
  }
}

TEST(WalkEdge, HorizontalEdgeWidensTheRowRangeButWritesNothing) {
  auto tables = sentinel_tables();
  RasterTriangle t = make_triangle({3, 7, 0, 0}, {90, 7, 50, 50}, {0, 0, 0, 0});
  walk_edge(t, *tables, 0, 1);
  EXPECT_EQ(t.min_row, 7);
  EXPECT_EQ(t.max_row, 7);
  for (int y = 0; y < edge_table_rows; ++y) {
    ASSERT_TRUE(is_sentinel(tables->left[y]));
    ASSERT_TRUE(is_sentinel(tables->right[y]));
  }
}

TEST(WalkEdge, LaterEdgeOverwritesTheSharedCornerRow) {
  // 0 -> 1 and 1 -> 2 both run down into the left table; 0 -> 1 alone ends at
  // row 5 one column short (3 * 65,536 / 5 truncates), 1 -> 2 starts on X1.
  auto tables = sentinel_tables();
  RasterTriangle t = make_triangle({10, 0, 0, 0}, {13, 5, 0, 0}, {30, 10, 0, 0});
  walk_edge(t, *tables, 0, 1);
  EXPECT_EQ(tables->left[5].x, 12);
  walk_edge(t, *tables, 1, 2);
  EXPECT_EQ(tables->left[5].x, 13);
  walk_edge(t, *tables, 2, 0);
  EXPECT_EQ(tables->left[5].x, 13);
  EXPECT_EQ(t.min_row, 0);
  EXPECT_EQ(t.max_row, 10);
}

struct Pages {
  std::unique_ptr<ImagePage> map = std::make_unique<ImagePage>();
  std::unique_ptr<ImagePage> draw = std::make_unique<ImagePage>();
};

// Runs the steps draw_mesh takes for one triangle on the given corners.
struct SetupCase {
  const char* name;
  RasterTriangle t;
  int middle_row, width, du, dv;
};

TEST(SpanGradient, MiddleRowWidthAndGradient) {
  const SetupCase cases[] = {
      // Flat top: the middle row is the top row; u 10 .. 50 over 40 pixels.
      {"flat top", make_triangle({10, 0, 10, 0}, {30, 20, 0, 0}, {50, 0, 50, 0}), 0, 40, 256, 0},
      // Flat bottom: the middle row is the bottom row, where u runs 60 .. 140.
      {"flat bottom", make_triangle({30, 0, 100, 9}, {10, 20, 60, 9}, {50, 20, 140, 9}), 20, 40,
       512, 0},
      // Middle corner on the left side: row 5 holds X1 = 13 (edge 1 -> 2); the
      // right side runs from (10,0) at 2 columns per row to 20. Its v there is
      // 5 * -25 from 0, that is 255 (the step from 255 to 0 is +1 * 256 / 10,
      // negated), so dv = -1 * 256 / 7 toward zero.
      {"middle corner", make_triangle({10, 0, 0, 0}, {13, 5, 0, 0}, {30, 10, 0, 255}), 5, 7, 0,
       -36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tables = sentinel_tables();
    RasterTriangle t = c.t;
    walk_edge(t, *tables, 0, 1);
    walk_edge(t, *tables, 1, 2);
    walk_edge(t, *tables, 2, 0);
    span_gradient(t, *tables);
    EXPECT_EQ(t.middle_row, c.middle_row);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.du, c.du);
    EXPECT_EQ(t.dv, c.dv);
  }
}

TEST(SpanGradient, DividesWithTheSignOfANegativeWidth) {
  // Row 0 of both tables set by hand: the right side left of the left side.
  EdgeTables tables;
  RasterTriangle t = make_triangle({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
  const struct {
    int lx, rx, lu, ru, lv, rv, du, dv;
  } cases[] = {
      {30, 20, 0, 10, 0, 250, -256, 153},  // 10 * 256 / -10; -6 * 256 / -10 = 153.6
      {21, 20, 128, 0, 0, 1, -32768, -256},  // -128 * 256 / -1 = 32,768 kept as -32,768
      {20, 21, 0, 128, 1, 0, -32768, -256},  // -128 * 256 / 1
      {0, 3, 0, 1, 0, 255, 85, -85},        // truncated toward zero both ways
  };
  for (const auto& c : cases) {
    tables.left[0] = {static_cast<std::int16_t>(c.lx), static_cast<std::uint16_t>(c.lu),
                      static_cast<std::uint16_t>(c.lv)};
    tables.right[0] = {static_cast<std::int16_t>(c.rx), static_cast<std::uint16_t>(c.ru),
                       static_cast<std::uint16_t>(c.rv)};
    span_gradient(t, tables);
    EXPECT_EQ(t.width, c.rx - c.lx);
    EXPECT_EQ(t.du, c.du) << c.lx << ".." << c.rx;
    EXPECT_EQ(t.dv, c.dv) << c.lx << ".." << c.rx;
  }
}

// A map whose entries tell their row and column apart near the spots tested.
void fill_map(ImagePage& map) {
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      map[static_cast<std::uint16_t>(256 * v + u)] = static_cast<std::uint8_t>(u + 3 * v + 1);
}

std::uint8_t texel(const ImagePage& map, int u, int v) {
  return map[static_cast<std::uint16_t>(256 * (v & 255) + (u & 255))];
}

TEST(FillTriangle, SpansAreHalfOpenAndComparedUnsigned) {
  const struct {
    int lx, rx;
    std::vector<int> filled;  // columns of row 10 that change
  } cases[] = {
      {100, 101, {100}},
      {100, 100, {}},
      {101, 100, {}},
      {-5, 10, {}},  // -5 reads as 65,531
      {317, 320, {317, 318, 319}},
  };
  for (const auto& c : cases) {
    Pages pages;
    pages.map->bytes.fill(9);
    pages.draw->bytes.fill(0);
    EdgeTables tables;
    tables.left[10] = {static_cast<std::int16_t>(c.lx), 0, 0};
    tables.right[10] = {static_cast<std::int16_t>(c.rx), 0, 0};
    RasterTriangle t;
    t.min_row = t.max_row = 10;
    fill_triangle(t, tables, *pages.map, *pages.draw);
    std::vector<int> filled;
    for (int p = 0; p < page_size; ++p)
      if (pages.draw->bytes[static_cast<std::size_t>(p)] != 0) filled.push_back(p - 3200);
    EXPECT_EQ(filled, c.filled) << c.lx << ".." << c.rx;
  }
}

TEST(FillTriangle, PositionsWrapModulo65536) {
  Pages pages;
  pages.map->bytes.fill(9);
  EdgeTables tables;
  RasterTriangle t;
  // Row 204 starts at 65,280: columns 250..299 are positions 65,530..65,535 and 0..43.
  tables.left[204] = {250, 0, 0};
  tables.right[204] = {300, 0, 0};
  t.min_row = t.max_row = 204;
  fill_triangle(t, tables, *pages.map, *pages.draw);
  for (int p = 0; p < page_size; ++p) {
    const bool inside = p >= 65530 || p < 44;
    ASSERT_EQ(pages.draw->bytes[static_cast<std::size_t>(p)], inside ? 9 : 0) << p;
  }
  // A right x of -1 reads as 65,535: row 0 covers positions 10..65,534.
  pages.draw->bytes.fill(0);
  tables.left[0] = {10, 0, 0};
  tables.right[0] = {-1, 0, 0};
  t.min_row = t.max_row = 0;
  fill_triangle(t, tables, *pages.map, *pages.draw);
  for (int p = 0; p < page_size; ++p)
    ASSERT_EQ(pages.draw->bytes[static_cast<std::size_t>(p)], p >= 10 && p <= 65534 ? 9 : 0) << p;
}

TEST(FillTriangle, TextureCoordinatesWrapAt256) {
  const struct {
    int u, v, du, dv;
    std::vector<std::pair<int, int>> texels;  // (u, v) of columns 40, 41, ...
  } cases[] = {
      {255, 7, 256, 0, {{255, 7}, {0, 7}, {1, 7}}},      // column wraps, row stays
      {9, 255, 0, 256, {{9, 255}, {9, 0}, {9, 1}}},      // row wraps
      {255, 7, 128, 0, {{255, 7}, {255, 7}, {0, 7}}},    // half-texel steps
      {0, 0, -256, -128, {{0, 0}, {255, 255}, {254, 255}, {253, 254}}},
      {20, 30, 32767, 0, {{20, 30}, {147, 30}, {19, 30}}},  // 20 + 127.996, + 255.992
  };
  for (const auto& c : cases) {
    Pages pages;
    fill_map(*pages.map);
    EdgeTables tables;
    const int n = static_cast<int>(c.texels.size());
    tables.left[3] = {40, static_cast<std::uint16_t>(c.u), static_cast<std::uint16_t>(c.v)};
    tables.right[3] = {static_cast<std::int16_t>(40 + n), 0, 0};
    RasterTriangle t;
    t.min_row = t.max_row = 3;
    t.du = static_cast<std::int16_t>(c.du);
    t.dv = static_cast<std::int16_t>(c.dv);
    fill_triangle(t, tables, *pages.map, *pages.draw);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ((*pages.draw)[static_cast<std::uint16_t>(3 * 320 + 40 + i)],
                texel(*pages.map, c.texels[i].first, c.texels[i].second))
          << "u " << c.u << " v " << c.v << " pixel " << i;
  }
}

TEST(DrawTriangle, TurnedAwayTriangleWritesNothing) {
  Pages pages;
  fill_map(*pages.map);
  auto tables = sentinel_tables();
  RasterTriangle t = make_triangle({100, 50, 0, 0}, {104, 50, 0, 0}, {100, 54, 0, 0});
  EXPECT_FALSE(draw_triangle(t, *tables, *pages.map, *pages.draw));
  for (int y = 0; y < edge_table_rows; ++y) {
    ASSERT_TRUE(is_sentinel(tables->left[y]));
    ASSERT_TRUE(is_sentinel(tables->right[y]));
  }
  for (auto b : pages.draw->bytes) ASSERT_EQ(b, 0);
}

TEST(DrawTriangle, OneRowTriangleDrawsNothingWhateverTheTablesHold) {
  Pages pages;
  pages.map->bytes.fill(9);
  EdgeTables tables;
  tables.left[50] = {0, 0, 0};
  tables.right[50] = {300, 0, 0};
  RasterTriangle t = make_triangle({10, 50, 0, 0}, {20, 50, 0, 0}, {30, 50, 0, 0});
  EXPECT_FALSE(draw_triangle(t, tables, *pages.map, *pages.draw));
  EXPECT_EQ(tables.right[50].x, 300);
  for (auto b : pages.draw->bytes) ASSERT_EQ(b, 0);
}

TEST(DrawTriangle, ZeroAreaOnDistinctRowsIsWalkedButNotFilled) {
  // A = 0 is not a turned-away triangle: its edges are walked.
  Pages pages;
  pages.map->bytes.fill(9);
  auto tables = sentinel_tables();
  RasterTriangle t = make_triangle({0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0});
  EXPECT_FALSE(draw_triangle(t, *tables, *pages.map, *pages.draw));
  for (int y = 0; y <= 2; ++y) {
    EXPECT_EQ(tables->left[y].x, y);
    EXPECT_EQ(tables->right[y].x, y);
  }
  for (auto b : pages.draw->bytes) ASSERT_EQ(b, 0);
}

TEST(DrawTriangle, ZeroWidthAtTheMiddleRowSkipsTheWholeTriangle) {
  // Corners (0,0), (3,5), (7,10). Row 5: left x = X1 = 3; right side from
  // (0,0) at 45,875 per row (7 * 65,536 / 10 truncated): 229,375 / 65,536 -> 3.
  // Row 3 would have room: left 117,963 -> 1 (step 39,321), right 137,625 -> 2.
  Pages pages;
  pages.map->bytes.fill(9);
  auto tables = sentinel_tables();
  RasterTriangle t = make_triangle({0, 0, 0, 0}, {3, 5, 0, 0}, {7, 10, 0, 0});
  EXPECT_FALSE(draw_triangle(t, *tables, *pages.map, *pages.draw));
  EXPECT_EQ(t.middle_row, 5);
  EXPECT_EQ(t.width, 0);
  EXPECT_EQ(tables->left[3].x, 1);
  EXPECT_EQ(tables->right[3].x, 2);
  for (auto b : pages.draw->bytes) ASSERT_EQ(b, 0);
}

TEST(DrawTriangle, FillsFromTheLeftSideWithOneGradient) {
  // Corners (100,50) u 128 v 128, (100,54) v 132, (104,50) u 132. Left side:
  // x 100, v 128 + row; right side 104 falling to 100. Middle row 50, width
  // 4, du = 4 * 256 / 4, dv 0: pixel (x, y) takes texel (128 + x - 100,
  // 128 + y - 50), rows 50..53 are 4, 3, 2, 1 pixels wide and row 54 is empty.
  Pages pages;
  fill_map(*pages.map);
  auto tables = sentinel_tables();
  RasterTriangle t = make_triangle({100, 50, 128, 128}, {100, 54, 128, 132}, {104, 50, 132, 128});
  EXPECT_TRUE(draw_triangle(t, *tables, *pages.map, *pages.draw));
  EXPECT_EQ(t.du, 256);
  EXPECT_EQ(t.dv, 0);
  ImagePage expected;
  for (int y = 50; y <= 53; ++y)
    for (int x = 100; x < 104 - (y - 50); ++x)
      expected[static_cast<std::uint16_t>(320 * y + x)] =
          texel(*pages.map, 128 + x - 100, 128 + y - 50);
  for (int p = 0; p < page_size; ++p)
    ASSERT_EQ(pages.draw->bytes[static_cast<std::size_t>(p)], expected.bytes[static_cast<std::size_t>(p)])
        << "row " << p / 320 << " column " << p % 320;
}

}  // namespace
}  // namespace retrace
