#pragma once
// The colour table's 6-bit levels as the 8-bit colours every output uses: the
// raw stream, PNG files, video, the window and the browser page. One routine
// makes them all; the outputs differ only in where each channel's byte goes.

#include <cstdint>

namespace retrace {

inline constexpr int colour_entries = 256;

// A 6-bit level as 8 bits: the top bits repeat into the bottom, so 0 stays 0
// and 63 becomes 255. Only the low 6 bits of `level` count, as in the DAC.
constexpr std::uint8_t level_to_8bit(std::uint8_t level) {
  level &= 63;
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

// Where one entry's bytes go: `size` bytes an entry, the offsets of red,
// green and blue, and of an opaque alpha byte (or `no_alpha`).
struct ColourLayout {
  std::uint8_t size, red, green, blue, alpha;
};
inline constexpr std::uint8_t no_alpha = 0xFF;

// Bytes B, G, R, 255: the raw stream's palette words 0xFFRRGGBB read
// little-endian, and the window's BGRA32 texture.
inline constexpr ColourLayout bgra_layout{4, 2, 1, 0, 3};
// Bytes R, G, B, 255: the browser canvas's image data.
inline constexpr ColourLayout rgba_layout{4, 0, 1, 2, 3};
// Bytes R, G, B: PNG palettes and the video writer's colour table.
inline constexpr ColourLayout rgb_layout{3, 0, 1, 2, no_alpha};

// Writes all 256 entries of `dac` (red, green, blue 6-bit levels each) to
// `out`, 256 * layout.size bytes.
void convert_colour_table(const std::uint8_t* dac, ColourLayout layout, std::uint8_t* out);

}  // namespace retrace
