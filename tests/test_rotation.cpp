/*
 * Checks how points are turned and projected: build_rotation_tables makes product tables from a
 * mesh's three angles, rotate_points looks its products up there, and project_vertices turns the
 * rotated points into screen offsets in place. Hand-worked cases pin the rounding and the
 * clamping. Sweeps over all 256 angles then compare the lookups with real multiplications and show
 * how far the meshes' values reach. The tables must be rebuilt after each change of the angles,
 * before any point is rotated.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "test_mesh_fixtures.h"
#include "objects/rotation.h"

namespace retrace {
namespace {

using testing::make_mesh;
using testing::MeshKind;
using testing::tables_256;

// All three stages get the same angle, so one C and one S are enough to work out an expected
// result by hand.
std::unique_ptr<MeshState> at_angle(int angle) {
  auto mesh = std::make_unique<MeshState>();
  mesh->rotation_angles = {static_cast<std::uint16_t>(angle), static_cast<std::uint16_t>(angle),
                           static_cast<std::uint16_t>(angle)};
  build_rotation_tables(*mesh, tables_256());
  return mesh;
}

Point rotated(const MeshState& mesh, Point p) {
  Point out;
  rotate_points(mesh.rotation_tables, &p, &out, 1);
  return out;
}

TEST(RotationTables, HoldProductsOfTheOffsetIndex) {
  // Angle 10: C = 248, S = 62. Only the low 8 bits count: 266 is angle 10 too.
  for (int angle : {10, 266}) {
    auto mesh = at_angle(angle);
    for (const AngleTables& t : mesh->rotation_tables) {
      // Entry i holds (i - 128) times the factor, so a signed component is looked up at its value
      // plus 128: entry 200 stands for 72.
      EXPECT_EQ(t.cosine[0], -128 * 248);
      EXPECT_EQ(t.cosine[127], -248);
      EXPECT_EQ(t.cosine[128], 0);
      EXPECT_EQ(t.cosine[255], 127 * 248);
      EXPECT_EQ(t.sine[0], -128 * 62);
      EXPECT_EQ(t.sine[200], 72 * 62);
    }
  }
}

TEST(RotatePoints, ReferenceCases) {
  struct Case {
    int angle;
    Point in, out;
  } cases[] = {
      // Angle 0 (C = 256, S = 0) scales to 8.8, including the range ends.
      {0, {1, -2, 3}, {256, -512, 768}},
      {0, {-128, 127, -128}, {-32768, 32512, -32768}},
      // Angle 64 (C = 0, S = 256): (x, y, z) -> (256z, 256y, -256x).
      {64, {10, 20, 30}, {7680, 5120, -2560}},
      {64, {-7, 0, 100}, {25600, 0, 1792}},
      // Lathe vertex 1 at angle 10: y1 = -93, z1 = 31, x2 = 26.
      {10, {20, -98, 8}, {682, -24676, 6448}},
      // Angle 1 (C = 256, S = 6), point (0, 0, -1): y1 = -6 >> 8 = -1 and x2 =
      // -6 >> 8 = -1 (floors, not 0); z1 = -1. So x' = -256 - 6, y' = -256 + 6,
      // z' = -256. Truncating the shifts would give (0, 0, -256).
      {1, {0, 0, -1}, {-262, -250, -256}},
  };
  // The last stage is not shifted, which leaves the results in 8.8. For the lathe vertex, x' = 26
  // * 248 - 93 * 62 = 682, y' = -93 * 248 - 26 * 62 = -24676 and z' = 31 * 248 - 20 * 62 = 6448.
  for (const Case& c : cases) {
    auto mesh = at_angle(c.angle);
    const Point p = rotated(*mesh, c.in);
    EXPECT_EQ(p.x, c.out.x) << "angle " << c.angle << " in " << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_EQ(p.y, c.out.y) << "angle " << c.angle << " in " << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_EQ(p.z, c.out.z) << "angle " << c.angle << " in " << c.in.x << "," << c.in.y << "," << c.in.z;
  }
}

TEST(RotatePoints, ValuesOutsideTheTablesSaturate) {
  // Components beyond -128..127 are looked up at the nearest end of the tables.
  auto flat = at_angle(0);
  const Point big = rotated(*flat, {200, -1000, 32767});
  EXPECT_EQ(big.x, 127 * 256);
  EXPECT_EQ(big.y, -128 * 256);
  EXPECT_EQ(big.z, 127 * 256);
  // Angle 32 (C = S = 181) takes (0, 127, 127) to y1 = 45,974 >> 8 = 179, an
  // intermediate beyond the tables: it is used as 127, so x' = y' = 127 * 181.
  auto diagonal = at_angle(32);
  const Point p = rotated(*diagonal, {0, 127, 127});
  EXPECT_EQ(p.x, 127 * 181);
  EXPECT_EQ(p.y, 127 * 181);
  // z1 = (127 * 181 - 127 * 181) >> 8 = 0 and x is 0, so nothing is left for z'.
  EXPECT_EQ(p.z, 0);
}

// The rotation with real multiplications, as the tables stand for them.
struct Reference {
  Point out;
  int low = 0, high = 0;  // the range of the three intermediates
};

// Three turns by the same angle: y and z first, then x with the new z, then x with y. It does not
// clamp, so it agrees with rotate_points only while y1, z1 and x2 stay within -128..127. The angle
// indexes the tables as it stands, without being cut to 8 bits, so callers pass 0 to 255.
Reference multiply_out(Point p, int angle) {
  const std::int32_t c = tables_256().cosine_table[angle], s = tables_256().sine_table[angle];
  // The shift brings the 8.8 product back to a whole number and rounds down, also below zero: -6
  // >> 8 is -1.
  const std::int32_t y1 = (p.y * c + p.z * s) >> 8;
  const std::int32_t z1 = (p.z * c - p.y * s) >> 8;
  const std::int32_t x2 = (p.x * c + z1 * s) >> 8;
  Reference r;
  r.out = Point{static_cast<std::int16_t>(x2 * c + y1 * s), static_cast<std::int16_t>(y1 * c - x2 * s),
                static_cast<std::int16_t>(z1 * c - p.x * s)};
  r.low = std::min({y1, z1, x2});
  r.high = std::max({y1, z1, x2});
  return r;
}

TEST(RotatePoints, MeshesAndNormalsStayInsideTheTablesAtEveryAngle) {
  for (MeshKind kind : testing::all_meshes) {
    auto mesh = make_mesh(kind);
    int low = 0, high = 0, out_max = 0;
    for (int angle = 0; angle < 256; ++angle) {
      mesh->rotation_angles = {static_cast<std::uint16_t>(angle), static_cast<std::uint16_t>(angle),
                               static_cast<std::uint16_t>(angle)};
      build_rotation_tables(*mesh, tables_256());
      // Normals go through the same tables as the vertices, and there is one for each vertex, so
      // vertex_count serves both.
      for (const auto* source : {&mesh->vertex_table, &mesh->vertex_normals}) {
        std::array<Point, max_vertices> out{};
        rotate_points(mesh->rotation_tables, source->data(), out.data(), mesh->vertex_count);
        for (int v = 0; v < mesh->vertex_count; ++v) {
          const Reference r = multiply_out((*source)[v], angle);
          ASSERT_TRUE(out[v].x == r.out.x && out[v].y == r.out.y && out[v].z == r.out.z)
              << testing::name_of(kind) << " angle " << angle << " point " << v;
          low = std::min(low, r.low);
          high = std::max(high, r.high);
          // The components are widened to int because std::max over a list needs a single type.
          out_max = std::max({out_max, std::abs(int{out[v].x}), std::abs(int{out[v].y}), std::abs(int{out[v].z})});
        }
      }
    }
    // These limits lie inside -128..127, so no mesh ever has an intermediate clamped. The largest
    // result, 31310, also fits 16 bits. A new or larger mesh has to keep to both, or its shape is
    // distorted.
    EXPECT_GE(low, -122) << testing::name_of(kind);
    EXPECT_LE(high, 121) << testing::name_of(kind);
    EXPECT_LE(out_max, 31310) << testing::name_of(kind);
  }
}

// The divisor is 84,480 - z and the result is 256 * x / d. For the second case d = 84,480 - 6,448
// = 78,032, and -24,676 * 256 / 78,032 = -80.95. Rounding down instead would give -81 here and -78
// in the first case.
TEST(ProjectVertices, TruncatesTowardZero) {
  struct Case {
    Point in;
    int x, y;
  } cases[] = {
      {{25600, -25600, 0}, 77, -77},  // 77.58 and -77.58
      {{682, -24676, 6448}, 2, -80},  // lathe vertex 1 at angle 10: -80.95 gives -80
      {{0, 0, 32767}, 0, 0},
      {{-32768, 32767, 32767}, -162, 162},  // d = 51,713 at the nearest z
  };
  auto mesh = std::make_unique<MeshState>();
  mesh->vertex_count = std::size(cases);
  for (std::size_t i = 0; i < std::size(cases); ++i) mesh->view_vertices[i] = cases[i].in;
  // This point must come out unchanged, which shows that the loop stops at vertex_count.
  mesh->view_vertices[std::size(cases)] = Point{1000, 1000, 1000};  // past vertex_count
  project_vertices(*mesh);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(mesh->view_vertices[i].x, cases[i].x) << i;
    EXPECT_EQ(mesh->view_vertices[i].y, cases[i].y) << i;
    // Only x and y are replaced; z keeps its full 8.8 value.
    EXPECT_EQ(mesh->view_vertices[i].z, cases[i].in.z) << i;
  }
  EXPECT_EQ(mesh->view_vertices[std::size(cases)].x, 1000);
}

TEST(ProjectVertices, MeshesLandInsideTheirScreenBox) {
  for (MeshKind kind : testing::all_meshes) {
    auto mesh = make_mesh(kind);
    int x_low = 0, x_high = 0, y_low = 0, y_high = 0;
    for (int angle = 0; angle < 256; ++angle) {
      mesh->rotation_angles = {static_cast<std::uint16_t>(angle), static_cast<std::uint16_t>(angle),
                               static_cast<std::uint16_t>(angle)};
      build_rotation_tables(*mesh, tables_256());
      // Projection overwrites view_vertices, so each angle starts again from the untouched
      // vertex_table.
      rotate_points(mesh->rotation_tables, mesh->vertex_table.data(), mesh->view_vertices.data(), mesh->vertex_count);
      project_vertices(*mesh);
      for (int v = 0; v < mesh->vertex_count; ++v) {
        x_low = std::min<int>(x_low, mesh->view_vertices[v].x);
        x_high = std::max<int>(x_high, mesh->view_vertices[v].x);
        y_low = std::min<int>(y_low, mesh->view_vertices[v].y);
        y_high = std::max<int>(y_high, mesh->view_vertices[v].y);
      }
    }
    EXPECT_GE(x_low, -98) << testing::name_of(kind);
    EXPECT_LE(x_high, 99) << testing::name_of(kind);
    EXPECT_GE(y_low, -99) << testing::name_of(kind);
    EXPECT_LE(y_high, 101) << testing::name_of(kind);
    if (kind == MeshKind::tube) {
      // The limit above is met exactly. Offsets count from row 100, so 101 is row 201, below a
      // 200-row picture: code that draws the tube has to cope with rows past the bottom.
      EXPECT_EQ(y_high, 101);  // the spikes reach row 201
    }
  }
}

}  // namespace
}  // namespace retrace
