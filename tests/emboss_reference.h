#pragma once
// The emboss pass straight from its rule, one pixel at a time: the pass must
// match it byte for byte over the whole page, whatever it does to go faster.

#include <cstdint>

#include "runtime/image_page.h"

namespace retrace::reference {

inline void emboss_pass(const ImagePage& src, ImagePage& out, const ImagePage& light, std::int16_t light_x,
                        std::int16_t light_y) {
  for (int p = 0; p < 6400; ++p) out.bytes[p] = src.bytes[p];
  for (int r = 0; r <= 158; ++r) {
    const int y = 20 + r;
    for (int x = 1; x <= 318; ++x) {
      const int i = 320 * y + x;
      const int nx = src.bytes[i + 1] - src.bytes[i - 1];
      const int ny = src.bytes[i - 320] - src.bytes[i + 320];
      std::int16_t u = static_cast<std::int16_t>(light_x + nx - x);
      std::int16_t v = static_cast<std::int16_t>(light_y + ny - r);
      if (u < 0 || u > 255) u = 255;
      if (v < 0 || v > 255) v = 255;
      out.bytes[i] = light.bytes[256 * v + u];
    }
  }
  for (int p = 57281; p <= 63680; ++p) out.bytes[p] = src.bytes[p];
}

}  // namespace retrace::reference
