#pragma once
// Palette shadow and trigonometric tables.

#include <array>
#include <cstdint>

namespace retrace {

struct TablesState {
  std::array<std::uint8_t, 768> palette_shadow{};  // 256 entries of red, green, blue
};

}  // namespace retrace
