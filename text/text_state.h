#pragma once
// State of the text renderer, the boot sequence and the flash overlay.

#include <array>
#include <cstdint>

namespace retrace {

struct TextState {
  std::array<std::uint8_t, 1024> glyph_table{};  // 128 glyphs of 8 rows, bit 7 leftmost
  std::uint16_t text_cursor = 0;                  // a picture-view position in the draw page
  std::uint8_t text_colour = 254;
};

}  // namespace retrace
