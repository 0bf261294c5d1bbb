// rotate_points against its plain version (tests/rotation_reference.h) at
// every angle, on the scenes' points and on points of any 16-bit value, whose
// intermediates leave the tables and are clamped.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "objects/rotation.h"
#include "test_mesh_fixtures.h"
#include "tests/rotation_reference.h"

namespace retrace {
namespace {

TEST(RotatePointsAgainstReference, EveryAngleOnInsideAndOutsidePoints) {
  std::mt19937 random(29);
  std::vector<Point> points;
  for (int k = 0; k < 2000; ++k) {
    const int spread = k % 3 == 0 ? 65536 : k % 3 == 1 ? 256 : 400;  // any, inside, around the ends
    auto value = [&] { return static_cast<std::int16_t>(static_cast<int>(random() % spread) - spread / 2); };
    points.push_back({value(), value(), value()});
  }
  for (const int c : {-129, -128, 127, 128})
    for (const int d : {-129, -128, 0, 127, 128})
      points.push_back({static_cast<std::int16_t>(c), static_cast<std::int16_t>(d), static_cast<std::int16_t>(c)});
  const auto count = static_cast<std::uint16_t>(points.size());
  std::vector<Point> fast(points.size()), plain(points.size());
  auto mesh = std::make_unique<MeshState>();
  for (int angle = 0; angle < 256; ++angle) {
    // The three angles apart, so that each stage's tables differ.
    mesh->rotation_angles = {static_cast<std::uint16_t>(angle), static_cast<std::uint16_t>(angle * 3 + 1),
                             static_cast<std::uint16_t>(255 - angle)};
    build_rotation_tables(*mesh, testing::tables_256());
    rotate_points(mesh->rotation_tables, points.data(), fast.data(), count);
    reference::rotate_points(mesh->rotation_tables, points.data(), plain.data(), count);
    for (std::size_t k = 0; k < points.size(); ++k) {
      ASSERT_EQ(fast[k].x, plain[k].x) << "angle " << angle << ", point " << k;
      ASSERT_EQ(fast[k].y, plain[k].y) << "angle " << angle << ", point " << k;
      ASSERT_EQ(fast[k].z, plain[k].z) << "angle " << angle << ", point " << k;
    }
  }
}

}  // namespace
}  // namespace retrace
