// The mix of the show's exact pictures in linear light, held against the
// definition worked out here per pixel in double precision: each 8-bit level
// decoded from sRGB, weighted, summed, encoded, rounded to the nearest level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "looks/linear_blend.h"
#include "tests/linear_light_reference.h"
#include "tests/random_picture.h"

namespace retrace {
namespace {

using testing::srgb_decoded;
using testing::srgb_encoded;

using Picture = testing::RandomPicture;

TEST(LinearBlend, MixesInLinearLightToWithinALevelOfTheDefinition) {
  const Picture a(1), b(2), c(3);
  struct Case {
    const char* name;
    std::vector<const Picture*> pictures;
    std::vector<double> weights;
  };
  const Case cases[] = {
      {"two, 6/7 and 1/7 (a 60 Hz refresh)", {&a, &b}, {6.0 / 7.0, 1.0 / 7.0}},
      {"two halves", {&a, &b}, {0.5, 0.5}},
      {"three (a 24 Hz refresh)", {&a, &b, &c}, {0.2, 0.5, 0.3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<BlendPart> parts;
    for (std::size_t i = 0; i < k.pictures.size(); ++i)
      parts.push_back({k.pictures[i]->pixels.data(), k.pictures[i]->dac.data(), k.weights[i]});
    std::vector<std::uint8_t> out(64000 * 4);
    blend_pictures(parts.data(), parts.size(), rgba_layout, out.data());
    int worst = 0, off = 0;
    for (int i = 0; i < 64000; ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        double light = 0;
        for (std::size_t p = 0; p < parts.size(); ++p) light += k.weights[p] * srgb_decoded(k.pictures[p]->level(i, ch));
        const int d = std::abs(out[i * 4 + ch] - srgb_encoded(light));
        worst = std::max(worst, d);
        off += d != 0;
      }
      ASSERT_EQ(out[i * 4 + 3], 255) << "opaque";
    }
    EXPECT_LE(worst, 1);
    // Off by one only where the sum lies within a hair of a rounding
    // threshold: a handful in 192,000.
    EXPECT_LE(off, 20);
  }
}

TEST(LinearBlend, KnownMixes) {
  // Black and white half and half: light 0.5, which sRGB encodes as level
  // 187.5 and a bit, so 188, not the 128 of a mix of the levels themselves.
  std::vector<std::uint8_t> black(64000, 0), white(64000, 1), dac(768, 0);
  dac[3] = dac[4] = dac[5] = 63;  // colour 1 white
  const BlendPart halves[] = {{black.data(), dac.data(), 0.5}, {white.data(), dac.data(), 0.5}};
  std::vector<std::uint8_t> out(64000 * 3);
  const std::uint32_t border = blend_pictures(halves, 2, rgb_layout, out.data());
  EXPECT_EQ(out[0], 188);
  EXPECT_EQ(out[64000 * 3 - 1], 188);
  EXPECT_EQ(border & 0xFFFFFF, 0u) << "colour 0 is black in both";
  // The same picture twice is that picture.
  const Picture a(4);
  const BlendPart same[] = {{a.pixels.data(), a.dac.data(), 0.3}, {a.pixels.data(), a.dac.data(), 0.7}};
  std::vector<std::uint8_t> mixed(64000 * 4);
  blend_pictures(same, 2, bgra_layout, mixed.data());
  for (int i = 0; i < 64000; ++i) {
    ASSERT_EQ(mixed[i * 4 + 2], a.level(i, 0));
    ASSERT_EQ(mixed[i * 4 + 1], a.level(i, 1));
    ASSERT_EQ(mixed[i * 4 + 0], a.level(i, 2));
  }
}

TEST(LinearBlend, OnePartIsItsPictureExactly) {
  const Picture a(5);
  const BlendPart one[] = {{a.pixels.data(), a.dac.data(), 1.0}};
  std::vector<std::uint8_t> out(64000 * 4);
  const std::uint32_t border = blend_pictures(one, 1, bgra_layout, out.data());
  for (int i = 0; i < 64000; ++i) {
    ASSERT_EQ(out[i * 4 + 2], a.level(i, 0));
    ASSERT_EQ(out[i * 4 + 1], a.level(i, 1));
    ASSERT_EQ(out[i * 4 + 0], a.level(i, 2));
  }
  const auto* b = reinterpret_cast<const std::uint8_t*>(&border);
  EXPECT_EQ(b[2], level_to_8bit(a.dac[0]));
  EXPECT_EQ(b[0], level_to_8bit(a.dac[2]));
}

}  // namespace
}  // namespace retrace
