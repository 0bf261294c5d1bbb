#pragma once
// Period images made up for the writer tests: every index and every palette
// level in use, so that a swapped channel or a lost bit shows.

#include <cstdint>
#include <vector>

#include "platform/vga_display.h"

namespace retrace::testing {

struct SyntheticPeriod {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000);
  std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);  // 6-bit levels
  std::uint32_t period = 0;

  explicit SyntheticPeriod(std::uint32_t number) : period(number) {
    // Pixels: 8x8 tiles of one index each, the index moving with the period,
    // plus a diagonal of single pixels.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        pixels[std::size_t(y) * 320 + std::size_t(x)] =
            static_cast<std::uint8_t>((x / 8) * 7 + (y / 8) * 40 + number * 3);
      }
      pixels[std::size_t(y) * 320 + std::size_t(y)] = static_cast<std::uint8_t>(number + 1);
    }
    // Levels: red runs up, green runs down, blue depends on the period.
    for (int i = 0; i < 256; ++i) {
      dac[3 * std::size_t(i)] = static_cast<std::uint8_t>(i & 63);
      dac[3 * std::size_t(i) + 1] = static_cast<std::uint8_t>(63 - (i & 63));
      dac[3 * std::size_t(i) + 2] = static_cast<std::uint8_t>((i / 4 + number * 5) & 63);
    }
  }
  PeriodImage image() const {
    PeriodImage out;
    out.period = period;
    out.pixels = pixels.data();
    out.dac = dac.data();
    out.dac_version = period + 1;  // a new colour table every period
    return out;
  }
  // The colour of pixel i in 8-bit levels: a 6-bit level l shows as
  // (l << 2) | (l >> 4).
  std::uint8_t level8(std::size_t i, int channel) const {
    const std::uint8_t l = dac[3 * std::size_t(pixels[i]) + std::size_t(channel)];
    return static_cast<std::uint8_t>((l << 2) | (l >> 4));
  }
};

}  // namespace retrace::testing
