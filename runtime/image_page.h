#pragma once
// An image page: 65,536 palette indices with two views.
//   picture view: positions 0..63,999 are a 320x200 picture, pixel (x, y) at 320*y + x;
//   map view:     all positions are a 256x256 map, entry (row v, column u) at 256*v + u.
// Positions are 16-bit: every access goes through a std::uint16_t so that a run
// past 65,535 continues at 0, as the show's routines rely on.

#include <array>
#include <cstdint>

namespace retrace {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int picture_size = screen_width * screen_height;  // 64,000
inline constexpr int page_size = 65536;

struct ImagePage {
  std::array<std::uint8_t, page_size> bytes{};

  std::uint8_t& operator[](std::uint16_t position) { return bytes[position]; }
  std::uint8_t operator[](std::uint16_t position) const { return bytes[position]; }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
};

// Sets `count` bytes from `start` on to `value`, wrapping past 65,535 to 0.
void fill_wrapping(ImagePage& page, std::uint16_t start, std::uint32_t count, std::uint8_t value);

}  // namespace retrace
