#pragma once
// State of the text renderer, the boot sequence and the flash overlay.

#include <array>
#include <cstdint>

namespace retrace {

struct TextState {
  std::array<std::uint8_t, 1024> glyph_table{};  // 128 glyphs of 8 rows, bit 7 leftmost
  std::uint16_t text_cursor = 0;                  // a picture-view position in the draw page
  std::uint8_t text_colour = 254;

  // The flash overlay: one state machine for the whole run, never reset.
  std::uint8_t flash_index = 0;       // the message being drawn, 0-3
  std::uint8_t flash_level = 64;      // fade counter 16..56, 0 during a pause
  std::uint8_t flash_pause = 0;       // frames left in the pause; 0 while fading
  std::uint8_t flash_pause_next = 8;  // length of the next pause
  std::uint16_t flash_position = 23 << 8;  // position word: row 23, column set per frame
  std::uint32_t random_state = 0xB911D2BF;
};

}  // namespace retrace
