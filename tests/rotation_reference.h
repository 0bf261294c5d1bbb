#pragma once
// rotate_points written the plain way, with its out-of-range rule (a table
// index outside -128..127 is clamped to the nearer end) applied to every
// look-up: what the fast rotation must reproduce exactly.

#include <algorithm>
#include <array>
#include <cstdint>

#include "objects/mesh_state.h"

namespace retrace::reference {

inline std::size_t table_index(std::int32_t v) { return static_cast<std::size_t>(std::clamp(v, -128, 127) + 128); }

inline void rotate_points(const std::array<AngleTables, 3>& r, const Point* source, Point* destination,
                          std::uint16_t count) {
  for (std::uint16_t n = 0; n < count; ++n) {
    const std::size_t ix = table_index(source[n].x), iy = table_index(source[n].y), iz = table_index(source[n].z);
    const std::int32_t y1 = (r[0].cosine[iy] + r[0].sine[iz]) >> 8;
    const std::int32_t z1 = (r[0].cosine[iz] - r[0].sine[iy]) >> 8;
    const std::int32_t x2 = (r[1].cosine[ix] + r[1].sine[table_index(z1)]) >> 8;
    const std::int32_t z = r[1].cosine[table_index(z1)] - r[1].sine[ix];
    const std::int32_t x = r[2].cosine[table_index(x2)] + r[2].sine[table_index(y1)];
    const std::int32_t y = r[2].cosine[table_index(y1)] - r[2].sine[table_index(x2)];
    destination[n] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
  }
}

}  // namespace retrace::reference
