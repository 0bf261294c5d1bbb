#pragma once
// The emboss pass's switch, light-map choice and light position.

#include <cstdint>

namespace retrace {

struct EmbossState {
  // Counts the calls of step_emboss_setup (1 after the first, 2 after the
  // second); the frame tail runs the pass whenever it is not 0.
  std::uint8_t emboss_enabled = 0;
  // Which light map step_emboss_setup builds: false the XOR map, true the
  // radial map. step_logo sets it; nothing clears it.
  bool radial_light_map = false;
  // Light-map column and row that a flat pixel at column 0 of pass row 0
  // looks up; set at the start of every emboss frame.
  std::int16_t light_x = 0;
  std::int16_t light_y = 0;
};

}  // namespace retrace
