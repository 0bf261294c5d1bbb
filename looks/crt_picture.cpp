#include "looks/crt_picture.h"

#include <algorithm>
#include <cstring>

namespace retrace {

void make_crt_picture(const std::uint8_t* picture, std::uint8_t* out) {
  // Every byte of a pixel alike, alpha too (a mix of opaque pixels is
  // opaque), so that the loops run over plain rows of bytes.
  constexpr int block = 4, bw = 320 / block, bh = 200 / block, row_bytes = 320 * 4;
  // The sum of each 4x4 block, per byte of a pixel.
  std::uint16_t blocks[bh][bw * 4] = {};
  for (int y = 0; y < 200; ++y) {
    const std::uint8_t* p = picture + y * row_bytes;
    std::uint16_t* sums = blocks[y / block];
    for (int i = 0; i < bw * 4; ++i) {
      const std::uint8_t* q = p + (i / 4) * block * 4 + i % 4;  // byte i % 4 of the block's first pixel
      sums[i] = static_cast<std::uint16_t>(sums[i] + q[0] + q[4] + q[8] + q[12]);
    }
  }
  // Spread linearly between block centres: a pixel lies -3/8, -1/8, 1/8 or
  // 3/8 of a block from its block's centre, so the nearest block gets 5/8,
  // 7/8, 7/8 or 5/8 and the neighbour on that side the rest. Across first,
  // for every block row.
  static constexpr int near[block] = {5, 7, 7, 5};
  static constexpr int side[block] = {-1, -1, 1, 1};
  // Sums of 16 pixels in eighths, divided by 8 again so that the arithmetic
  // stays within 16 bits and runs many bytes at once.
  std::uint16_t across[bh][row_bytes];
  for (int by = 0; by < bh; ++by) {
    for (int x = 0; x < 320; ++x) {
      const int bx = x / block, ox = std::clamp(bx + side[x % block], 0, bw - 1), w = near[x % block];
      for (int c = 0; c < 4; ++c)
        across[by][x * 4 + c] =
            static_cast<std::uint16_t>((w * blocks[by][bx * 4 + c] + (8 - w) * blocks[by][ox * 4 + c] + 4) / 8);
    }
  }
  // Then down, and mixed into each pixel: 1/128 of the result (16 pixels,
  // weighted by 8) is the glow's mean level.
  for (int y = 0; y < 200; ++y) {
    const int by = y / block, oy = std::clamp(by + side[y % block], 0, bh - 1);
    const auto w = static_cast<std::uint16_t>(near[y % block]);
    const std::uint16_t* nearer = across[by];
    const std::uint16_t* other = across[oy];
    const std::uint8_t* p = picture + y * row_bytes;
    std::uint8_t mixed[row_bytes];  // a row apart from `out`, which might alias the rest for the compiler
    for (int i = 0; i < row_bytes; ++i) {
      const auto glow = static_cast<std::uint16_t>(static_cast<std::uint16_t>(w * nearer[i] + (8 - w) * other[i]) / 128);
      mixed[i] = static_cast<std::uint8_t>(
          static_cast<std::uint16_t>(p[i] * (256 - crt_glow_share) + glow * crt_glow_share + 128) / 256);
    }
    std::memcpy(out + y * row_bytes, mixed, row_bytes);
  }
}

}  // namespace retrace
