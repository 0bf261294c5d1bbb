#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_mesh_fixtures.h"
#include "objects/normals.h"

namespace retrace {
namespace {

using testing::make_mesh;
using testing::MeshKind;

void expect_point(const Point& p, int x, int y, int z, const std::string& what) {
  EXPECT_EQ(p.x, x) << what;
  EXPECT_EQ(p.y, y) << what;
  EXPECT_EQ(p.z, z) << what;
}

TEST(Normals, ReferenceExamples) {
  auto lathe = make_mesh(MeshKind::lathe);
  expect_point(lathe->face_normals[0], -14, -180, -10, "lathe face 0");
  expect_point(lathe->vertex_normals[0], -9, 119, -7, "lathe vertex 0");
  expect_point(lathe->vertex_normals[7], -109, 0, -51, "lathe vertex 7");
  auto tube = make_mesh(MeshKind::tube);
  expect_point(tube->vertex_normals[0], -115, -23, -23, "tube vertex 0");
}

TEST(Normals, ZeroAreaTrianglesGetZeroFaceNormals) {
  auto lathe = make_mesh(MeshKind::lathe);
  // Lathe face 1 is (0, 15, 16): vertices 0 and 15 are both the bottom point.
  expect_point(lathe->face_normals[1], 0, 0, 0, "lathe face 1");
  expect_point(lathe->face_normals[26], 0, 0, 0, "lathe face 26");
}

TEST(Normals, EveryVertexNormalHasLength120UpToRounding) {
  for (MeshKind kind : testing::all_meshes) {
    auto mesh = make_mesh(kind);
    for (int v = 0; v < mesh->vertex_count; ++v) {
      const Point& n = mesh->vertex_normals[v];
      const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
      EXPECT_NEAR(length, 120.0, 0.87) << testing::name_of(kind) << " vertex " << v;
    }
  }
}

// A hand-made mesh: the listed points and triangles, then compute_normals.
struct Fixture {
  std::vector<Point> points;
  std::vector<Triangle> faces;
};

std::unique_ptr<MeshState> normals_of(const Fixture& fixture) {
  auto mesh = std::make_unique<MeshState>();
  for (std::size_t i = 0; i < fixture.points.size(); ++i) mesh->vertex_table[i] = fixture.points[i];
  for (std::size_t i = 0; i < fixture.faces.size(); ++i) mesh->face_list[i] = fixture.faces[i];
  mesh->vertex_count = static_cast<std::uint16_t>(fixture.points.size());
  mesh->face_count = static_cast<std::uint16_t>(fixture.faces.size());
  compute_normals(*mesh);
  return mesh;
}

TEST(Normals, YIsNegatedInTheFaceNormalAndAgainInTheVertexNormal) {
  // (P1 - P0) x (P2 - P0) = (0, 0, 10) x (10, 0, 0) = (0, 100, 0).
  auto mesh = normals_of({{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {Triangle{{0, 1, 2}}}});
  expect_point(mesh->face_normals[0], 0, -100, 0, "face");
  for (int v = 0; v < 3; ++v) expect_point(mesh->vertex_normals[v], 0, 120, 0, "vertex " + std::to_string(v));
}

TEST(Normals, ZIsScaledLikeXAndY) {
  // (10, 0, 0) x (0, 10, 0) = (0, 0, 100).
  auto mesh = normals_of({{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {Triangle{{0, 1, 2}}}});
  expect_point(mesh->face_normals[0], 0, 0, 100, "face");
  expect_point(mesh->vertex_normals[0], 0, 0, 120, "vertex");
}

TEST(Normals, FaceNormalProductsWrapAt16Bits) {
  // Y1 * Z2 = 200 * 200 = 40,000, which is -25,536 in 16 bits: the normal turns round.
  auto mesh = normals_of({{{0, 0, 0}, {0, 200, 0}, {0, 0, 200}}, {Triangle{{0, 1, 2}}}});
  expect_point(mesh->face_normals[0], -25536, 0, 0, "face");
  expect_point(mesh->vertex_normals[0], -120, 0, 0, "vertex");
  // 300 * 300 = 90,000 keeps its low 16 bits, 24,464.
  auto larger = normals_of({{{0, 0, 0}, {0, 300, 0}, {0, 0, 300}}, {Triangle{{0, 1, 2}}}});
  expect_point(larger->face_normals[0], 24464, 0, 0, "face");
}

TEST(Normals, VertexSumsWrapAt16Bits) {
  // Two triangles with face normal x = 100 * 200 = 20,000 meet at vertex 0:
  // its sum, 40,000, wraps to -25,536. Vertex 1 sees one of them only.
  auto mesh = normals_of({{{0, 0, 0}, {0, 100, 0}, {0, 0, 200}, {0, 100, 0}, {0, 0, 200}},
                          {Triangle{{0, 1, 2}}, Triangle{{0, 3, 4}}}});
  expect_point(mesh->face_normals[0], 20000, 0, 0, "face 0");
  expect_point(mesh->vertex_normals[0], -120, 0, 0, "vertex 0");
  expect_point(mesh->vertex_normals[1], 120, 0, 0, "vertex 1");
}

TEST(Normals, MeridianEndTakesItsOneRealTriangle) {
  // Vertex 0 belongs to one real triangle and two of zero area (corners that
  // coincide): it gets the real one's direction, scaled to 120.
  auto mesh = normals_of({{{0, 0, 0}, {30, 0, 0}, {0, 0, 40}, {0, 0, 0}, {0, 0, 0}},
                          {Triangle{{0, 3, 4}}, Triangle{{0, 1, 2}}, Triangle{{4, 0, 3}}}});
  // (30, 0, 0) x (0, 0, 40) = (0, -1200, 0), stored with y negated.
  expect_point(mesh->face_normals[1], 0, 1200, 0, "face 1");
  expect_point(mesh->face_normals[0], 0, 0, 0, "face 0");
  expect_point(mesh->vertex_normals[0], 0, -120, 0, "vertex 0");
}

TEST(Normals, AVertexWithoutDirectionStaysZero) {
  // Vertex 3 is in no triangle: its sums are all zero.
  auto mesh = normals_of({{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {5, 5, 5}}, {Triangle{{0, 1, 2}}}});
  expect_point(mesh->vertex_normals[3], 0, 0, 0, "vertex 3");
}

TEST(Normals, GeneralDirectionRoundsEachComponent) {
  // Face A: (3, 0, 0) x (0, 4, 0) = (0, 0, 12), stored (0, 0, 12). Face B:
  // (0, 0, 1) x (-5, 12, 0) = (-12, -5, 0), stored (-12, 5, 0). Vertex 0 sums
  // (-12, 5, 12), N = 17.692: 120 * -12 / N = -81.39 -> -81, -(120 * 5 / N) =
  // -33.91 -> -34, 120 * 12 / N = 81.39 -> 81.
  auto mesh = normals_of({{{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {0, 0, 1}, {-5, 12, 0}},
                          {Triangle{{0, 1, 2}}, Triangle{{0, 3, 4}}}});
  expect_point(mesh->face_normals[1], -12, 5, 0, "face 1");
  expect_point(mesh->vertex_normals[0], -81, -34, 81, "vertex 0");
}

}  // namespace
}  // namespace retrace
