#pragma once
// The sine warp's frame straight from its rule, one pixel at a time, with the
// table index and every sum formed afresh for each pixel: the frame the fast
// warp must reproduce byte for byte.

#include <cstdint>

#include "effects/warp_state.h"
#include "runtime/image_page.h"

namespace retrace::reference {

inline void warp_frame(const ImagePage& source, ImagePage& destination, const WarpState& warp) {
  for (int y = 20; y <= 179; ++y) {
    for (int x = 0; x <= 319; ++x) {
      const int h = warp.warp_dx_table[static_cast<std::uint8_t>(2 * x - 2 * y + 104)];
      const int v = warp.warp_dy_table[320 - x];
      auto s = static_cast<std::uint16_t>(320 * y + x + v + h + warp.warp_shift);
      if (s > 64000) s = static_cast<std::uint16_t>(s - 64000);
      destination[static_cast<std::uint16_t>(320 * y + x)] = source[s];
    }
  }
}

}  // namespace retrace::reference
