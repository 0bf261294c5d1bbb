#pragma once
// The emboss pass's switch and light position.

#include <cstdint>

namespace retrace {

struct EmbossState {
  std::uint16_t emboss_enabled = 0;  // read by the frame tail
};

}  // namespace retrace
