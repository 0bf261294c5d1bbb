#pragma once
// The 8x8 font that load_bios_font hands to the show: codes 0-127, glyph g in
// bytes 8g..8g+7, one byte per pixel row from the top, bit 7 leftmost.

#include <array>
#include <cstdint>

namespace retrace {

extern const std::array<std::uint8_t, 1024> font8x8;

}  // namespace retrace
