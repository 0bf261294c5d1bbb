// draw_mesh on a show: small meshes set up by hand, the painter's order, the
// facing test, and the guard against triangles outside the edge tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "objects/mesh_state.h"
#include "objects/raster.h"
#include "platform/headless.h"
#include "runtime/show.h"

namespace retrace {
namespace {

struct ShowFixture {
  HeadlessDisplay display;
  Show show{display};
};

std::unique_ptr<ShowFixture> make_show() {
  auto f = std::make_unique<ShowFixture>();
  // The roles of the object scenes: the map in page_a, pictures in page_b.
  f->show.roles.map = Page::a;
  f->show.roles.draw = Page::b;
  f->show.roles.show = Page::b;
  return f;
}

std::uint8_t map_entry(int u, int v) { return static_cast<std::uint8_t>(u + 3 * v + 1); }

void fill_map(ImagePage& map) {
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) map[static_cast<std::uint16_t>(256 * v + u)] = map_entry(u, v);
}

// A vertex placed so that the rasteriser sees screen position (x, y).
void place(MeshState& mesh, int vertex, int x, int y, int nx, int ny) {
  mesh.view_vertices[static_cast<std::size_t>(vertex)] = {static_cast<std::int16_t>(x - 160),
                                                          static_cast<std::int16_t>(y - 100), 0};
  mesh.view_normals()[vertex] = {static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny), 0};
}

void set_faces(MeshState& mesh, const std::vector<Triangle>& faces,
               const std::vector<std::uint16_t>& order) {
  std::copy(faces.begin(), faces.end(), mesh.face_list.begin());
  std::copy(order.begin(), order.end(), mesh.draw_order.begin());
  mesh.face_count = static_cast<std::uint16_t>(faces.size());
}

TEST(DrawMesh, PaintsBackToFrontAndDropsTurnedAwayTriangles) {
  // Two copies of the triangle (100,50), (100,54), (104,50): vertices 0..2
  // address texels (128 + dx, 128 + dy), vertices 3..5 (138 + dx, 128 + dy).
  // Face 1 runs clockwise on the screen and is never drawn.
  const struct {
    std::vector<std::uint16_t> order;
    int u_base;  // of the face drawn last
  } cases[] = {{{0, 1, 2}, 138}, {{2, 0, 1}, 128}, {{1, 2, 0}, 128}};
  for (const auto& c : cases) {
    auto f = make_show();
    Show& show = f->show;
    MeshState& mesh = show.work.mesh;
    fill_map(show.map_page());
    show.draw_page().bytes.fill(0xC3);  // drawn over whatever is there
    place(mesh, 0, 100, 50, 0, 0);
    place(mesh, 1, 100, 54, 0, 4 * 256);
    place(mesh, 2, 104, 50, 4 * 256, 0);
    place(mesh, 3, 100, 50, 10 * 256, 0);
    place(mesh, 4, 100, 54, 10 * 256, 4 * 256);
    place(mesh, 5, 104, 50, 14 * 256, 0);
    set_faces(mesh, {{{0, 1, 2}}, {{3, 5, 4}}, {{3, 4, 5}}}, c.order);
    const ImagePage map_before = show.map_page();

    draw_mesh(show);

    ImagePage expected;
    expected.bytes.fill(0xC3);
    for (int y = 50; y <= 53; ++y)
      for (int x = 100; x < 104 - (y - 50); ++x)
        expected[static_cast<std::uint16_t>(320 * y + x)] = map_entry(c.u_base + x - 100, 128 + y - 50);
    for (int p = 0; p < page_size; ++p)
      ASSERT_EQ(show.draw_page().bytes[static_cast<std::size_t>(p)], expected.bytes[static_cast<std::size_t>(p)])
          << "order " << c.order[0] << c.order[1] << c.order[2] << ", row " << p / 320 << " column "
          << p % 320;
    EXPECT_EQ(show.map_page().bytes, map_before.bytes);
  }
}

TEST(DrawMesh, TextureCoordinatesComeFromTheRotatedNormals) {
  // Corners (200,120) and (201,121) with normal (-256, -1) take u 127 and
  // v 127 (the floor of -1 / 256 is -1); corner (203,120) with normal
  // (767, 255) takes u 130, v 128.
  auto f = make_show();
  Show& show = f->show;
  MeshState& mesh = show.work.mesh;
  fill_map(show.map_page());
  place(mesh, 0, 200, 120, -256, -1);   // u 127, v 127
  place(mesh, 1, 201, 121, -256, -1);
  place(mesh, 2, 203, 120, 767, 255);   // u 130, v 128
  set_faces(mesh, {{{0, 1, 2}}}, {0});
  draw_mesh(show);
  // Row 120 runs from 200 to 203 with du = 3 * 256 / 3 and dv = 256 / 3 = 85,
  // so its three pixels take texels (127, 127), (128, 127), (129, 127).
  for (int x = 200; x < 203; ++x)
    EXPECT_EQ((show.draw_page())[static_cast<std::uint16_t>(320 * 120 + x)], map_entry(127 + x - 200, 127))
        << "column " << x;
}

// The bytes of a whole show, to find anything a draw changed.
std::vector<unsigned char> bytes_of(const Show& show) {
  const auto* begin = reinterpret_cast<const unsigned char*>(&show);
  return {begin, begin + sizeof(Show)};
}

// Every changed byte of the show lies in the draw page or the edge tables.
void expect_only_page_and_tables_changed(const Show& show, const std::vector<unsigned char>& before) {
  const std::vector<unsigned char> after = bytes_of(show);
  const auto* base = reinterpret_cast<const unsigned char*>(&show);
  const auto page = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&show.draw_page()) - base);
  const auto tables =
      static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&show.work.raster.edge_tables) - base);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= page && i < page + sizeof(ImagePage)) continue;
    if (i >= tables && i < tables + sizeof(EdgeTables)) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i << " of the show changed";
  }
}

struct Hostile {
  const char* name;
  int x0, y0, x1, y1, x2, y2;
  bool rows_fit;  // all corner rows within 0..799
};

TEST(DrawMeshGuard, HostileTrianglesStayInsideThePageAndTheTables) {
  const Hostile cases[] = {
      {"a row above the tables", 10, -1, 20, 5, 5, 5, false},
      {"a row below the tables", 10, 790, 5, 800, 20, 800, false},
      {"rows at both 16-bit limits", 0, -32768, 0, 32767, 100, 0, false},
      {"far beyond the last row", 0, 10, 50, 20000, -50, 30000, false},
      {"columns at both 16-bit limits", -32768, 0, 32767, 799, 0, 799, true},
      {"a page-wide span on every row", -30000, 10, 30000, 10, 0, 700, true},
      {"columns that wrap in 16 bits", 32767, 0, -32768, 1, 32767, 2, true},
      {"every row of the tables", 0, 0, 319, 799, 0, 799, true},
      {"the area wraps in 16 bits", 0, 0, 200, 0, 0, 200, true},
      {"vertical line", 10, 0, 10, 799, 10, 400, true},
      {"one point", 5, 5, 5, 5, 5, 5, true},
      {"one point outside", -5, -5, -5, -5, -5, -5, false},
      {"one row, far apart", -32768, 400, 32767, 400, 0, 400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_show();
    Show& show = f->show;
    MeshState& mesh = show.work.mesh;
    fill_map(show.map_page());
    // Normals at the extremes, so that the texture steps are as large as they go.
    place(mesh, 0, c.x0, c.y0, -32768, 32767);
    place(mesh, 1, c.x1, c.y1, 32767, -32768);
    place(mesh, 2, c.x2, c.y2, 0, 127);
    // Both windings, so one of them passes the facing test.
    set_faces(mesh, {{{0, 1, 2}}, {{0, 2, 1}}}, {0, 1});
    show.work.raster.edge_tables.left.fill({-777, 0x5A5, 0xA5A});
    show.work.raster.edge_tables.right.fill({-777, 0x5A5, 0xA5A});
    const std::vector<unsigned char> before = bytes_of(show);

    draw_mesh(show);

    expect_only_page_and_tables_changed(show, before);
    if (!c.rows_fit) {
      // Skipped whole: neither the page nor the tables changed.
      EXPECT_EQ(bytes_of(show), before);
    }
  }
}

TEST(DrawMeshGuard, RowsZeroTo799AreDrawn) {
  // Corners (10,0), (10,799), (20,799): the right side climbs from (20,799)
  // to (10,0) at -10 * 65,536 / 799 = -820 per row (toward zero), negated, so
  // row 799 ends at 10 + 799 * 820 / 65,536 = 19.997 -> 19: middle row 799 is
  // 9 pixels wide, and that row lands at (320 * 799 + 10) mod 65,536 = 59,082.
  auto f = make_show();
  Show& show = f->show;
  MeshState& mesh = show.work.mesh;
  fill_map(show.map_page());
  place(mesh, 0, 10, 0, 0, 0);
  place(mesh, 1, 10, 799, 0, 0);
  place(mesh, 2, 20, 799, 0, 0);
  set_faces(mesh, {{{0, 1, 2}}}, {0});
  draw_mesh(show);
  const EdgeTables& tables = show.work.raster.edge_tables;
  EXPECT_EQ(tables.left[0].x, 10);
  EXPECT_EQ(tables.right[0].x, 10);
  EXPECT_EQ(tables.left[799].x, 10);
  EXPECT_EQ(tables.right[799].x, 19);
  for (int p = 59082; p < 59091; ++p)
    EXPECT_EQ((show.draw_page())[static_cast<std::uint16_t>(p)], map_entry(128, 128)) << p;
}

TEST(DrawMeshGuard, CountsAndVertexNumbersBeyondTheTablesAreIgnored) {
  auto f = make_show();
  Show& show = f->show;
  MeshState& mesh = show.work.mesh;
  fill_map(show.map_page());
  place(mesh, 597, 100, 50, 0, 0);
  place(mesh, 598, 100, 54, 0, 4 * 256);
  place(mesh, 599, 104, 50, 4 * 256, 0);
  mesh.face_list[0].corner = {597, 598, 599};        // the last vertices: drawn
  mesh.face_list[1].corner = {597, 598, 600};        // one past the vertex table
  mesh.face_list[2].corner = {65535, 598, 599};
  mesh.face_list[1199].corner = {597, 598, 599};     // the last face: drawn
  mesh.face_count = 65535;                            // far past the face table
  mesh.draw_order.fill(2);
  mesh.draw_order[0] = 65535;
  mesh.draw_order[1] = 1200;
  mesh.draw_order[2] = 0;
  mesh.draw_order[3] = 1;
  mesh.draw_order[1199] = 1199;
  const std::vector<unsigned char> before = bytes_of(show);
  draw_mesh(show);
  expect_only_page_and_tables_changed(show, before);
  // Faces 0 and 1,199 drew the 10-pixel triangle at rows 50..53.
  EXPECT_EQ((show.draw_page())[static_cast<std::uint16_t>(320 * 50 + 100)], map_entry(128, 128));
  EXPECT_EQ((show.draw_page())[static_cast<std::uint16_t>(320 * 53 + 100)], map_entry(128, 131));
  EXPECT_EQ((show.draw_page())[static_cast<std::uint16_t>(320 * 53 + 101)], 0);
}

}  // namespace
}  // namespace retrace
