#pragma once
// Palette shadow and trigonometric tables.

#include <array>
#include <cstdint>

namespace retrace {

struct TablesState {
  // 256 entries of red, green, blue: entry k at bytes 3k, 3k + 1, 3k + 2.
  std::array<std::uint8_t, 768> palette_shadow{};
  // A * sin and A * cos of k * 2 pi / 256, A = trig_amplitude, rounded to nearest.
  std::array<std::int16_t, 256> sine_table{};
  std::array<std::int16_t, 256> cosine_table{};
  std::int16_t trig_amplitude = 32;
};

}  // namespace retrace
