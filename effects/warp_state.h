#pragma once
// Sine warp tables and phases.

#include <cstdint>

namespace retrace {

struct WarpState {
  std::uint16_t warp_dx_phase = 0;
};

}  // namespace retrace
