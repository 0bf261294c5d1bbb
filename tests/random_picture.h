#pragma once
// A picture of random palette indices and random 6-bit levels: every pixel
// a colour of its own, so that a mix or a look that takes the wrong pixel,
// weight or level shows.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/colours.h"

namespace retrace::testing {

struct RandomPicture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000);
  std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);
  explicit RandomPicture(unsigned seed) {
    std::mt19937 random(seed);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(random());
    for (auto& d : dac) d = static_cast<std::uint8_t>(random() % 64);
  }
  // Pixel `pixel`'s 8-bit level of `channel` (0 red, 1 green, 2 blue).
  int level(int pixel, int channel) const { return level_to_8bit(dac[pixels[pixel] * 3 + channel]); }
};

}  // namespace retrace::testing
