/*
 * Checks depth_sort, which gives each triangle a depth key and fills draw_order with triangle
 * numbers by rising key. Small hand-made meshes pin down the key formula and the order of ties.
 * Full meshes then go through the whole chain: rotation tables from the angles, view vertices from
 * the tables, and keys and order from the view vertices. Each step reads what the one before it
 * wrote, so the calls must stay in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "test_mesh_fixtures.h"
#include "objects/depth_sort.h"
#include "objects/rotation.h"

namespace retrace {
namespace {

using testing::make_mesh;
using testing::MeshKind;

// Triangle f has corner 0 at vertex f, whose view z is zs[f].
std::unique_ptr<MeshState> sorted_by(const std::vector<std::int16_t>& zs) {
  auto mesh = std::make_unique<MeshState>();
  // Takes at most 598 depths, because vertices 598 and 599 are set aside for the shared corners.
  for (std::size_t f = 0; f < zs.size(); ++f) {
    const auto v = static_cast<std::uint16_t>(f);
    mesh->view_vertices[f] = Point{0, 0, zs[f]};
    mesh->face_list[f] = Triangle{{v, 599, 598}};  // the other corners do not count
  }
  // The shared corners sit at the two extremes of depth, so a key made from the nearest, farthest
  // or mean corner would come out wrong.
  mesh->view_vertices[599].z = 32767;
  mesh->view_vertices[598].z = -32768;
  mesh->face_count = static_cast<std::uint16_t>(zs.size());
  depth_sort(*mesh);
  return mesh;
}

TEST(DepthSort, KeyIsTheFlooredDepthOfCornerZero) {
  struct Case {
    std::int16_t z;
    int key;
  } cases[] = {{-32768, 0}, {32767, 255}, {-1, 127}, {-256, 127}, {-257, 126},
               {0, 128},    {255, 128},   {256, 129}, {6448, 153}};
  // The key is z / 256 rounded down, plus 128. For -1 that is -1 + 128 = 127, where rounding
  // towards zero would give 128; for 6448 it is 25 + 128 = 153.
  std::vector<std::int16_t> zs;
  for (const Case& c : cases) zs.push_back(c.z);
  auto mesh = sorted_by(zs);
  for (std::size_t f = 0; f < std::size(cases); ++f) EXPECT_EQ(mesh->depth_keys[f], cases[f].key) << cases[f].z;
}

TEST(DepthSort, AscendingKeysAndReverseOrderWithinAKey) {
  // Keys: 0 -> 129, 1 -> 128, 2 -> 129, 3 -> 127, 4 -> 128, 5 -> 128.
  auto mesh = sorted_by({300, 10, 400, -5, 0, 255});
  // Key 127 holds triangle 3, key 128 holds 1, 4 and 5, and key 129 holds 0 and 2; each group is
  // read backwards.
  const std::vector<int> expected = {3, 5, 4, 1, 2, 0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(mesh->draw_order[i], expected[i]) << i;
}

TEST(DepthSort, LatheAtAngleZeroStartsWithItsFarthestTriangles) {
  auto mesh = make_mesh(MeshKind::lathe);
  build_rotation_tables(*mesh, testing::tables_256());
  rotate_points(mesh->rotation_tables, mesh->vertex_table.data(), mesh->view_vertices.data(), mesh->vertex_count);
  depth_sort(*mesh);
  const int smallest = *std::min_element(mesh->depth_keys.begin(), mesh->depth_keys.begin() + mesh->face_count);
  EXPECT_EQ(smallest, 67);
  for (int f : {316, 317, 328, 329}) EXPECT_EQ(mesh->depth_keys[f], 67) << f;
  const std::vector<int> start = {329, 328, 317, 316};
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_EQ(mesh->draw_order[i], start[i]) << i;
  // The fifth triangle has a larger key, so exactly four share the smallest.
  EXPECT_GT(mesh->depth_keys[mesh->draw_order[4]], 67);
}

TEST(DepthSort, DrawOrderIsASortedPermutationAtEveryAngle) {
  for (MeshKind kind : testing::all_meshes) {
    auto mesh = make_mesh(kind);
    for (int angle = 0; angle < 256; angle += 3) {
      mesh->rotation_angles.fill(static_cast<std::uint16_t>(angle));
      build_rotation_tables(*mesh, testing::tables_256());
      rotate_points(mesh->rotation_tables, mesh->vertex_table.data(), mesh->view_vertices.data(),
                    mesh->vertex_count);
      depth_sort(*mesh);
      std::vector<int> order(mesh->draw_order.begin(), mesh->draw_order.begin() + mesh->face_count);
      for (std::size_t i = 1; i < order.size(); ++i) {
        const int before = order[i - 1], after = order[i];
        const int k0 = mesh->depth_keys[before], k1 = mesh->depth_keys[after];
        // Comparing neighbours is enough, since the relation carries along the whole list.
        ASSERT_TRUE(k0 < k1 || (k0 == k1 && before > after)) << testing::name_of(kind) << " angle " << angle;
      }
      // Sorting destroys the draw order, so it has to follow the pair checks. The result must be
      // 0, 1, 2 and so on, which shows that no triangle is lost or drawn twice.
      std::sort(order.begin(), order.end());
      std::vector<int> all(mesh->face_count);
      std::iota(all.begin(), all.end(), 0);
      ASSERT_EQ(order, all) << testing::name_of(kind) << " angle " << angle;
      for (int f = 0; f < mesh->face_count; ++f) {
        // Keys 8 to 248 mean depths from -30720 to 30975, which leaves a margin before the 16-bit
        // limits.
        ASSERT_GE(mesh->depth_keys[f], 8) << testing::name_of(kind);
        ASSERT_LE(mesh->depth_keys[f], 248) << testing::name_of(kind);
      }
    }
  }
}

}  // namespace
}  // namespace retrace
