/*
 * Checks the lathe and tube generators and the triangle builder against known vertices, triangles
 * and counts, then against properties that must hold across a whole mesh. Vertices lie meridian
 * after meridian, so point p of meridian m has index m * n + p, where n is 15 for the lathe and 17
 * for the tube. The index sums in the tests rest on that layout. Each test builds its own meshes,
 * so none depends on what another left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_mesh_fixtures.h"

namespace retrace {
namespace {

using testing::make_mesh;
using testing::MeshKind;

struct VertexCase {
  int number, x, y, z;
};

// Compares single vertices by index. It uses EXPECT, so one wrong coordinate does not hide the
// others, and "what" names the mesh in the failure text.
void expect_vertices(const MeshState& mesh, std::initializer_list<VertexCase> cases, const char* what) {
  for (const VertexCase& c : cases) {
    const Point& p = mesh.vertex_table[c.number];
    EXPECT_EQ(p.x, c.x) << what << " vertex " << c.number;
    EXPECT_EQ(p.y, c.y) << what << " vertex " << c.number;
    EXPECT_EQ(p.z, c.z) << what << " vertex " << c.number;
  }
}

TEST(Lathe, ReferenceVerticesAndCounts) {
  auto mesh = make_mesh(MeshKind::lathe);
  // 16 meridians of 15 points give 240 vertices. Each meridian has 14 quads of two triangles, so
  // there are 16 * 14 * 2 = 448 faces.
  EXPECT_EQ(mesh->vertex_count, 240);
  EXPECT_EQ(mesh->face_count, 448);
  // Vertex 61 is meridian 4, point 1: 22 * -98 / 256 floors to -9, not -8.
  expect_vertices(*mesh, {{0, 0, -100, 0}, {1, 20, -98, 8}, {61, -9, -98, 20}, {226, 22, -98, 0}}, "lathe");
}

TEST(Lathe, LastMeridianLiesAtAngleZero) {
  auto mesh = make_mesh(MeshKind::lathe);
  for (int p = 0; p < 15; ++p) {
    // Meridian 15 is the last of 16, so it starts at vertex 15 * 15 = 225. At angle zero the
    // radius goes into x unchanged, which lets the profile table be compared without rounding.
    const Point& v = mesh->vertex_table[15 * 15 + p];
    EXPECT_EQ(v.x, lathe_profile[p].radius) << p;
    EXPECT_EQ(v.y, lathe_profile[p].height) << p;
    EXPECT_EQ(v.z, 0) << p;
  }
}

TEST(Tube, ReferenceVerticesOfBothSettings) {
  auto tube = make_mesh(MeshKind::tube);
  // 16 meridians of 17 points give 272 vertices, and 16 * 16 quads of two triangles give 512
  // faces. The variant changes the shape settings but not these counts.
  EXPECT_EQ(tube->vertex_count, 272);
  EXPECT_EQ(tube->face_count, 512);
  expect_vertices(*tube,
                  {{0, 0, 0, 120}, {1, 12, 0, 61}, {8, 120, 0, 0}, {16, 0, 0, -120}, {24, 36, 15, 8}, {25, 37, 15, 0}},
                  "tube");
  auto variant = make_mesh(MeshKind::variant);
  EXPECT_EQ(variant->vertex_count, 272);
  EXPECT_EQ(variant->face_count, 512);
  expect_vertices(*variant, {{0, 0, 0, 100}, {4, 71, 0, 71}, {8, 100, 0, 0}, {21, 65, 27, 71}, {25, 92, 38, 0}},
                  "variant");
}

TEST(Tube, BothPolesAreSpikesOnEveryMeridian) {
  // Countdowns 17 and 1 lie outside the initial band 4..13, where cos(0)^16 = 1.
  auto tube = make_mesh(MeshKind::tube);
  for (int m = 0; m < 16; ++m) {
    // Points 0 and 16 are the two ends of a meridian of 17 points; point 8, used in the next test,
    // is its middle.
    const Point& top = tube->vertex_table[17 * m];
    const Point& bottom = tube->vertex_table[17 * m + 16];
    EXPECT_EQ(top.x, 0) << m;
    EXPECT_EQ(top.y, 0) << m;
    EXPECT_EQ(top.z, 120) << m;
    EXPECT_EQ(bottom.z, -120) << m;
  }
}

TEST(Tube, EquatorSpikesOnlyWhereTheBandAppliesTheMeridianFactor) {
  // Initial settings: point 8 (in the band) reaches 120 on meridians 0, 4, 8, 12
  // only. With the variant's empty band it reaches 100 on every meridian.
  auto tube = make_mesh(MeshKind::tube);
  auto variant = make_mesh(MeshKind::variant);
  for (int m = 0; m < 16; ++m) {
    const Point& p = tube->vertex_table[17 * m + 8];
    // Squared lengths keep the comparison in integers. The tolerance of 250 allows for about one
    // unit of rounding: at length 120, one unit changes the square by roughly 2 * 120 = 240.
    const int r2 = p.x * p.x + p.y * p.y + p.z * p.z;
    // Between the spikes the surface stays well inside: vertex 25, on meridian 1, is (37, 15, 0),
    // whose square is 1594, against a limit of 4900.
    if (m % 4 == 0)
      EXPECT_NEAR(r2, 120 * 120, 250) << m;
    else
      EXPECT_LT(r2, 70 * 70) << m;
    const Point& q = variant->vertex_table[17 * m + 8];
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z, 100 * 100, 250) << m;
  }
}

TEST(Tube, EmptyBandEqualsNoBand) {
  // Low bound above high bound: no point takes the meridian factor, whatever the bounds are.
  auto a = std::make_unique<MeshState>();
  auto b = std::make_unique<MeshState>();
  // The variant's own band is already empty, with low 6 above high 4. Mesh b only gets a different
  // empty pair, 200 and 0, so the two results must match exactly.
  testing::set_variant(*a);
  testing::set_variant(*b);
  b->tube_band_low = 200;
  b->tube_band_high = 0;
  make_tube(*a);
  make_tube(*b);
  for (int v = 0; v < 272; ++v) {
    EXPECT_EQ(a->vertex_table[v].x, b->vertex_table[v].x) << v;
    EXPECT_EQ(a->vertex_table[v].y, b->vertex_table[v].y) << v;
    EXPECT_EQ(a->vertex_table[v].z, b->vertex_table[v].z) << v;
  }
}

TEST(Tube, GeneratingTwiceGivesTheSameMesh) {
  auto once = make_mesh(MeshKind::tube);
  auto twice = make_mesh(MeshKind::tube);
  // Running the generator again on a filled state must not let the first result leak into the
  // second, for instance through sums that were not cleared. Vertices, normals and triangles are
  // all compared.
  make_tube(*twice);
  for (int v = 0; v < 272; ++v) {
    const Point &p = once->vertex_table[v], &q = twice->vertex_table[v];
    const Point &n = once->vertex_normals[v], &m = twice->vertex_normals[v];
    ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << v;
    ASSERT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z) << v;
  }
  for (int f = 0; f < 512; ++f) ASSERT_EQ(once->face_list[f].corner, twice->face_list[f].corner) << f;
}

TEST(Meshes, StayWithinTheRotationBound) {
  for (MeshKind kind : testing::all_meshes) {
    auto mesh = make_mesh(kind);
    for (int v = 0; v < mesh->vertex_count; ++v) {
      const Point& p = mesh->vertex_table[v];
      // The bound is on distance from the origin, which a rotation leaves unchanged. Comparing
      // squares avoids a root, and the tube's spikes reach 120 exactly, so there is no slack above
      // it.
      EXPECT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 120 * 120) << testing::name_of(kind) << " " << v;
    }
  }
}

struct FaceCase {
  int face, a, b, c;
};

// Corner order matters as well as membership: the same three vertices in another order fail, since
// the order decides which way the face normal points.
void expect_faces(const MeshState& mesh, std::initializer_list<FaceCase> cases, const char* what) {
  for (const FaceCase& f : cases) {
    const auto& t = mesh.face_list[f.face].corner;
    EXPECT_EQ(t[0], f.a) << what << " face " << f.face;
    EXPECT_EQ(t[1], f.b) << what << " face " << f.face;
    EXPECT_EQ(t[2], f.c) << what << " face " << f.face;
  }
}

// With a and b the first vertices of a meridian and its neighbour, quad p gives (a+p, b+p+1,
// a+p+1) and then (a+p, b+p, b+p+1). For lathe face 446, a is 225, b is 0 and p is 13, hence (238,
// 14, 239).
TEST(BuildMesh, ReferenceTriangles) {
  auto lathe = make_mesh(MeshKind::lathe);
  // Meridian 15 starts at face 15 * 28 = 420 and is joined back to meridian 0.
  expect_faces(*lathe,
               {{0, 0, 16, 1}, {1, 0, 15, 16}, {2, 1, 17, 2}, {3, 1, 16, 17},
                {420, 225, 1, 226}, {421, 225, 0, 1}, {446, 238, 14, 239}, {447, 238, 13, 14}},
               "lathe");
  auto tube = make_mesh(MeshKind::tube);
  expect_faces(*tube, {{0, 0, 18, 1}, {1, 0, 17, 18}, {510, 270, 16, 271}, {511, 270, 15, 16}}, "tube");
}

TEST(BuildMesh, ZeroAreaTrianglesAreTheMeridianEnds) {
  // Per meridian of n points: face 1 (second of the first quad) and face
  // 2(n - 1) - 2 (first of the last quad) have coincident corners; all others have area.
  for (MeshKind kind : testing::all_meshes) {
    auto mesh = make_mesh(kind);
    const int per_meridian = mesh->face_count / 16;
    int zero = 0;
    for (int f = 0; f < mesh->face_count; ++f) {
      const auto& t = mesh->face_list[f].corner;
      const Point &p0 = mesh->vertex_table[t[0]], &p1 = mesh->vertex_table[t[1]], &p2 = mesh->vertex_table[t[2]];
      const long x1 = p1.x - p0.x, y1 = p1.y - p0.y, z1 = p1.z - p0.z;
      const long x2 = p2.x - p0.x, y2 = p2.y - p0.y, z2 = p2.z - p0.z;
      // The cross product of two edges is zero in all three components exactly when the corners
      // coincide or lie on one line.
      const bool flat = y1 * z2 - z1 * y2 == 0 && z1 * x2 - x1 * z2 == 0 && x1 * y2 - y1 * x2 == 0;
      const int within = f % per_meridian;
      const bool end = within == 1 || within == per_meridian - 2;
      // This checks both directions: the end triangles must be flat, and no other triangle may be.
      EXPECT_EQ(flat, end) << testing::name_of(kind) << " face " << f;
      zero += flat;
    }
    // Two flat triangles on each of 16 meridians.
    EXPECT_EQ(zero, 32) << testing::name_of(kind);
  }
}

TEST(BuildMesh, CountsFacesFromTheGrid) {
  // A 3 x 4 grid gives 3 * 3 * 2 triangles; the last meridian's b wraps to 0.
  auto mesh = std::make_unique<MeshState>();
  // No generator has run here, so the count is set by hand to match the grid, 3 * 4 points.
  mesh->vertex_count = 12;
  build_mesh(*mesh, 3, 4);
  EXPECT_EQ(mesh->face_count, 18);
  // Face 12 opens meridian 2, whose first vertex is 8, and its neighbour is meridian 0: (8, 0 + 1,
  // 9).
  expect_faces(*mesh, {{0, 0, 5, 1}, {1, 0, 4, 5}, {12, 8, 1, 9}, {17, 10, 2, 3}}, "grid");
}

}  // namespace
}  // namespace retrace
