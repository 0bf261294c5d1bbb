// The rasteriser against its plain version (tests/raster_reference.h) over
// random and hostile triangles and over every orientation of the scenes'
// meshes: the draw page, both edge tables and the set-up results must agree
// byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "objects/depth_sort.h"
#include "objects/mesh_state.h"
#include "objects/raster.h"
#include "objects/rotation.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tests/raster_reference.h"

namespace retrace {
namespace {

// Two copies of everything the rasteriser touches: one for the fast
// routines, one for the reference.
struct Twin {
  ImagePage map, draw, draw_ref;
  EdgeTables tables, tables_ref;
};

void randomise(Twin& w, std::mt19937& random) {
  for (auto& b : w.map.bytes) b = static_cast<std::uint8_t>(random());
  for (auto& b : w.draw.bytes) b = static_cast<std::uint8_t>(random());
  w.draw_ref = w.draw;
  for (auto& r : w.tables.left) r = {static_cast<std::int16_t>(random()), static_cast<std::uint16_t>(random() & 0xFF),
                                     static_cast<std::uint16_t>(random() & 0xFF)};
  for (auto& r : w.tables.right) r = {static_cast<std::int16_t>(random()), static_cast<std::uint16_t>(random() & 0xFF),
                                      static_cast<std::uint16_t>(random() & 0xFF)};
  w.tables_ref = w.tables;
}

bool same_tables(const EdgeTables& a, const EdgeTables& b) {
  for (int y = 0; y < edge_table_rows; ++y) {
    const EdgeRecord &l = a.left[y], &lr = b.left[y], &r = a.right[y], &rr = b.right[y];
    if (l.x != lr.x || l.u != lr.u || l.v != lr.v || r.x != rr.x || r.u != rr.u || r.v != rr.v) return false;
  }
  return true;
}

// A corner from one of several families: the scenes' screen area, small
// triangles with spans of every short length, the edge tables' border rows,
// positions that pass 65,535, columns that read as large unsigned values, and
// any 16-bit column at all (over a few rows, to keep the spans affordable).
constexpr int corner_families = 6;

struct CornerSource {
  std::mt19937& random;
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  void corner(RasterTriangle& t, int c, int family) {
    int x = 0, y = 0;
    switch (family) {
      case 0: x = pick(0, 319); y = pick(0, 203); break;
      case 1: x = c == 0 ? pick(0, 319) : t.x[0] + pick(-12, 12); y = c == 0 ? pick(0, 203) : t.y[0] + pick(-12, 12); break;
      case 2: x = pick(-40, 360); y = pick(0, 1) != 0 ? pick(-3, 3) : pick(795, 803); break;
      case 3: x = pick(0, 400); y = pick(180, 799); break;
      case 4: x = pick(-32768, -32200); y = pick(0, 799); break;
      default: x = static_cast<std::int16_t>(random()); y = c == 0 ? pick(-4, 804) : t.y[0] + pick(-6, 6); break;
    }
    t.x[c] = static_cast<std::int16_t>(x);
    t.y[c] = static_cast<std::int16_t>(y);
    t.u[c] = static_cast<std::uint8_t>(random());
    t.v[c] = static_cast<std::uint8_t>(random());
  }
};

RasterTriangle random_triangle(std::mt19937& random, int family) {
  CornerSource source{random};
  RasterTriangle t;
  for (int c = 0; c < 3; ++c) source.corner(t, c, family);
  switch (source.pick(0, 7)) {  // degenerate shapes now and then
    case 0: t.y[1] = t.y[0]; break;                   // flat top or bottom
    case 1: t.y[2] = t.y[1] = t.y[0]; break;          // one row
    case 2: t.x[1] = t.x[0]; t.y[1] = t.y[0]; break;  // two corners on one point
    case 3: t.u[1] = t.u[0]; t.v[2] = t.v[0]; break;  // flat texture along a side
    default: break;
  }
  // Mostly drawn, sometimes turned away.
  if (facing_area(t) > 0 && source.pick(0, 3) != 0) {
    std::swap(t.x[1], t.x[2]);
    std::swap(t.y[1], t.y[2]);
  }
  return t;
}

// Trials per family: the scenes' kinds of triangle most, the large ones less.
constexpr int family_trials[corner_families] = {3000, 6000, 600, 600, 300, 300};

void expect_same_setup(const RasterTriangle& t, const RasterTriangle& r) {
  EXPECT_EQ(t.min_row, r.min_row);
  EXPECT_EQ(t.max_row, r.max_row);
  EXPECT_EQ(t.middle_row, r.middle_row);
  EXPECT_EQ(t.width, r.width);
  EXPECT_EQ(t.du, r.du);
  EXPECT_EQ(t.dv, r.dv);
}

TEST(RasterAgainstReference, CornerSetUpAndFacingTest) {
  std::mt19937 random(7);
  auto mesh = std::make_unique<MeshState>();
  for (auto& p : mesh->view_vertices) p = {static_cast<std::int16_t>(random()), static_cast<std::int16_t>(random()), 0};
  for (int n = 0; n < max_vertices; ++n)
    mesh->view_normals()[n] = {static_cast<std::int16_t>(random()), static_cast<std::int16_t>(random()), 0};
  for (auto& f : mesh->face_list)
    for (auto& c : f.corner) c = static_cast<std::uint16_t>(random() % max_vertices);
  for (std::uint16_t f = 0; f < max_faces; ++f) {
    const RasterTriangle t = triangle_from_mesh(*mesh, f);
    const RasterTriangle r = reference::triangle_from_mesh(*mesh, f);
    ASSERT_EQ(t.x, r.x);
    ASSERT_EQ(t.y, r.y);
    ASSERT_EQ(t.u, r.u);
    ASSERT_EQ(t.v, r.v);
    ASSERT_EQ(facing_area(t), reference::facing_area(r)) << "face " << f;
  }
}

TEST(RasterAgainstReference, EachStageOnRandomTriangles) {
  std::mt19937 random(11);
  auto w = std::make_unique<Twin>();
  randomise(*w, random);
  for (int trial = 0; trial < 6000; ++trial) {
    RasterTriangle t = random_triangle(random, trial % 3 != 0 ? trial % 2 : trial % corner_families);
    // The stages' own preconditions: corner rows inside the tables.
    bool inside = true;
    for (const std::int16_t y : t.y) inside = inside && y >= 0 && y < edge_table_rows;
    if (!inside) continue;
    RasterTriangle r = t;
    for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
      walk_edge(t, w->tables, a, b);
      reference::walk_edge(r, w->tables_ref, a, b);
    }
    ASSERT_TRUE(same_tables(w->tables, w->tables_ref)) << "trial " << trial;
    if (t.min_row == t.max_row) continue;
    span_gradient(t, w->tables);
    reference::span_gradient(r, w->tables_ref);
    expect_same_setup(t, r);
    if (t.width == 0) continue;
    fill_triangle(t, w->tables, w->map, w->draw);
    reference::fill_triangle(r, w->tables_ref, w->map, w->draw_ref);
    ASSERT_EQ(std::memcmp(w->draw.data(), w->draw_ref.data(), page_size), 0) << "trial " << trial;
  }
}

TEST(RasterAgainstReference, WholeTrianglesOnRandomAndHostileCorners) {
  std::mt19937 random(5);
  auto w = std::make_unique<Twin>();
  randomise(*w, random);
  for (int family = 0; family < corner_families; ++family) {
    SCOPED_TRACE(family);
    int filled = 0;
    for (int trial = 0; trial < family_trials[family]; ++trial) {
      RasterTriangle t = random_triangle(random, family);
      RasterTriangle r = t;
      const bool drew = draw_triangle(t, w->tables, w->map, w->draw);
      ASSERT_EQ(drew, reference::draw_triangle(r, w->tables_ref, w->map, w->draw_ref)) << "trial " << trial;
      filled += drew;
      expect_same_setup(t, r);
      ASSERT_TRUE(same_tables(w->tables, w->tables_ref)) << "trial " << trial;
      ASSERT_EQ(std::memcmp(w->draw.data(), w->draw_ref.data(), page_size), 0) << "trial " << trial;
    }
    EXPECT_GT(filled, family_trials[family] / 10);  // each family must reach the fill often
  }
}

TEST(RasterAgainstReference, MapPageThatIsAlsoTheDrawPage) {
  // A triangle may then read texels that it has just written itself.
  std::mt19937 random(3);
  auto w = std::make_unique<Twin>();
  randomise(*w, random);
  w->draw_ref = w->map;
  for (int trial = 0; trial < 3000; ++trial) {
    RasterTriangle t = random_triangle(random, trial % 2);
    RasterTriangle r = t;
    ASSERT_EQ(draw_triangle(t, w->tables, w->map, w->map),
              reference::draw_triangle(r, w->tables_ref, w->draw_ref, w->draw_ref));
    ASSERT_EQ(std::memcmp(w->map.data(), w->draw_ref.data(), page_size), 0) << "trial " << trial;
    ASSERT_TRUE(same_tables(w->tables, w->tables_ref));
  }
}

struct SceneTwin {
  HeadlessDisplay display, display_ref;
  Show show{display}, show_ref{display_ref};
};

// Every object frame of each scene's first 256 angles, drawn both ways from
// the same geometry.
TEST(RasterAgainstReference, EveryOrientationOfTheScenes) {
  for (int scene = 0; scene < 3; ++scene) {
    SCOPED_TRACE(scene);
    auto s = std::make_unique<SceneTwin>();
    Show& show = s->show;
    show.roles.map = Page::a;
    show.roles.draw = show.roles.show = Page::b;
    step_lathe_scene(show);
    if (scene == 1) step_tube_scene(show);
    if (scene == 2) step_tube_variant(show);
    Show& ref = s->show_ref;
    ref.roles.map = Page::a;
    ref.roles.draw = ref.roles.show = Page::b;
    ref.page_a = show.page_a;
    MeshState& mesh = show.work.mesh;
    for (int frame = 0; frame < 256; ++frame) {
      build_rotation_tables(mesh, show.work.tables);
      rotate_points(mesh.rotation_tables, mesh.vertex_table.data(), mesh.view_vertices.data(), mesh.vertex_count);
      rotate_points(mesh.rotation_tables, mesh.vertex_normals.data(), mesh.view_normals(), mesh.vertex_count);
      depth_sort(mesh);
      project_vertices(mesh);
      ref.work.mesh = mesh;
      show.page_b.bytes.fill(0);
      ref.page_b.bytes.fill(0);
      draw_mesh(show);
      reference::draw_mesh(ref);
      ASSERT_EQ(std::memcmp(show.page_b.data(), ref.page_b.data(), page_size), 0) << "frame " << frame;
      ASSERT_TRUE(same_tables(show.work.raster.edge_tables, ref.work.raster.edge_tables)) << "frame " << frame;
      for (auto& angle : mesh.rotation_angles) ++angle;
    }
  }
}

// Meshes of random triangles with stray counts, face numbers and vertex
// numbers: many small triangles in one part of the screen, or a few anywhere.
TEST(RasterAgainstReference, RandomMeshes) {
  std::mt19937 random(9);
  auto s = std::make_unique<SceneTwin>();
  Show& show = s->show;
  Show& ref = s->show_ref;
  for (Show* x : {&show, &ref}) {
    x->roles.map = Page::a;
    x->roles.draw = Page::b;
  }
  for (auto& b : show.page_a.bytes) b = static_cast<std::uint8_t>(random());
  ref.page_a = show.page_a;
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int trial = 0; trial < 60; ++trial) {
    MeshState& mesh = show.work.mesh;
    const bool small = trial % 2 == 0;
    for (auto& p : mesh.view_vertices)
      p = small ? Point{static_cast<std::int16_t>(pick(-20, 20)), static_cast<std::int16_t>(pick(-20, 20)), 0}
                : Point{static_cast<std::int16_t>(pick(-200, 500)), static_cast<std::int16_t>(pick(-110, 720)), 0};
    for (int n = 0; n < max_vertices; ++n)
      mesh.view_normals()[n] = {static_cast<std::int16_t>(random()), static_cast<std::int16_t>(random()), 0};
    mesh.face_count = static_cast<std::uint16_t>(small ? pick(0, max_faces + 50) : pick(0, 6));
    for (auto& f : mesh.face_list)
      for (auto& c : f.corner) c = static_cast<std::uint16_t>(pick(0, 60) == 0 ? pick(max_vertices, 65535) : pick(0, 40));
    for (auto& d : mesh.draw_order) d = static_cast<std::uint16_t>(pick(0, 60) == 0 ? pick(max_faces, 65535) : pick(0, max_faces - 1));
    ref.work.mesh = mesh;
    draw_mesh(show);
    reference::draw_mesh(ref);
    ASSERT_EQ(std::memcmp(show.page_b.data(), ref.page_b.data(), page_size), 0) << "trial " << trial;
    ASSERT_TRUE(same_tables(show.work.raster.edge_tables, ref.work.raster.edge_tables)) << "trial " << trial;
  }
}

}  // namespace
}  // namespace retrace
