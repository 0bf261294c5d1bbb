/*
 * Builds the two 256 x 256 byte maps and compares chosen entries with known values, then scans the
 * whole page for range, symmetry or counts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "effects/maps.h"
#include "runtime/image_page.h"

namespace retrace {
namespace {

int at(const ImagePage& page, int r, int c) { return page.bytes[static_cast<std::size_t>(r * 256 + c)]; }

TEST(XorMap, EdgeEntriesAndSymmetry) {
  auto page = std::make_unique<ImagePage>();
  make_xor_map(*page);
  // The expected value is r XOR c held to 1..254: (1, 2) gives 3, (5, 5) gives 0, raised to 1, and
  // (170, 85) gives 255, lowered to 254.
  const int cases[][3] = {{0, 0, 1}, {5, 5, 1}, {255, 255, 1}, {0, 255, 254}, {255, 0, 254}, {170, 85, 254}, {1, 2, 3}};
  for (const auto& c : cases) EXPECT_EQ(at(*page, c[0], c[1]), c[2]) << c[0] << "," << c[1];
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      ASSERT_EQ(at(*page, r, c), at(*page, c, r));
      ASSERT_GE(at(*page, r, c), 1);
      ASSERT_LE(at(*page, r, c), 254);
    }
}

TEST(RadialMap, EdgeEntriesAndCountOfOnes) {
  auto page = std::make_unique<ImagePage>();
  // Starting from zeros makes a skipped entry trip the ASSERT_NE below.
  page->bytes.fill(0);
  make_radial_map(*page);
  // Entries fall by distance from (128, 128): 96 columns away gives 160 - 96 = 64.
  const int cases[][3] = {{128, 128, 160}, {128, 129, 159}, {129, 129, 159}, {0, 128, 32}, {128, 0, 32},
                          {128, 255, 33},  {255, 128, 33},  {128, 32, 64},   {0, 0, 1},    {255, 255, 1}};
  for (const auto& c : cases) EXPECT_EQ(at(*page, c[0], c[1]), c[2]) << c[0] << "," << c[1];
  int ones = 0, peak = 0;
  for (std::uint8_t v : page->bytes) {
    ones += v == 1;
    peak += v == 160;
    ASSERT_NE(v, 0);  // every entry written, none 0
  }
  EXPECT_EQ(ones, 2133);
  EXPECT_EQ(peak, 1);
}

}  // namespace
}  // namespace retrace
