#pragma once
// The colour table as 8-bit levels, and the enlargements of a picture.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga_display.h"

namespace retrace {

inline constexpr int picture_width = 320;
inline constexpr int picture_height = 200;
inline constexpr int picture_bytes = picture_width * picture_height;

// 256 entries of red, green, blue in 8 bits, from the 6-bit colour table.
using Palette8 = std::array<std::uint8_t, 256 * 3>;
Palette8 palette_8bit(const std::uint8_t* dac);

// The colour table as 32-bit words 0xFFRRGGBB, laid out in memory as the
// bytes B, G, R, 0xFF (the words' values hold on little-endian machines).
std::array<std::uint32_t, 256> palette_words(const std::uint8_t* dac);

// A picture of palette indices, row-major.
struct IndexedPicture {
  int width = picture_width, height = picture_height;
  std::vector<std::uint8_t> pixels;
};

// The 320x200 picture `scale` times larger in both directions (nearest
// neighbour): every pixel becomes a scale x scale block.
IndexedPicture enlarge(const std::uint8_t* pixels, int scale);

// The picture at 320N x 240N, so that with square pixels it has the 4:3
// shape of the screen. Columns repeat N times; rows repeat 6N/5 times on
// average (each output row shows the source row under its centre).
IndexedPicture enlarge_to_4_3(const std::uint8_t* pixels, int scale);

}  // namespace retrace
