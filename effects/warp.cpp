#include "effects/warp.h"

#include "runtime/x86_kernels.h"
#include "runtime/image_page.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tables/palette.h"

namespace retrace {

void warp_palette(TablesState& tables) {
  PalettePosition position = 3 * 0;  // entry 0, red
  ramp(tables, position, 0, 63, 128);
  position = 3 * 128;  // entry 128, red
  ramp(tables, position, 63, 0, 64);
  position = 3 * 128 + 2;  // entry 128, blue
  ramp(tables, position, 63, 0, 128);
}

void build_warp_tables(WarpState& warp, const std::array<std::int16_t, 256>& sine) {
  // An 8-bit index wraps modulo 256 by itself.
  auto at = [&sine](int index) { return std::int32_t{sine[static_cast<std::uint8_t>(index)]}; };

  const int p = warp.warp_dx_phase;
  for (int i = 0; i < 256; ++i)
    warp.warp_dx_table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(at(i + p) + at(i));
  warp.warp_dx_phase = static_cast<std::uint8_t>(p + 1);

  const int q = warp.warp_dy_phase;
  for (int c = 1; c <= 320; ++c)
    warp.warp_dy_table[static_cast<std::size_t>(c)] =
        static_cast<std::int16_t>(screen_width * (at(c + 4 * q) + at(2 * c + q)));
  warp.warp_dy_phase = static_cast<std::uint8_t>(q + 1);

  warp.warp_shift = static_cast<std::int16_t>(2 * at(warp.warp_dx_phase));
}

RETRACE_AVX2_CLONES  // the position arithmetic 16 pixels at a time
void warp_frame(const ImagePage& source, ImagePage& destination, const WarpState& warp) {
  // Per frame, what does not depend on the row: for column x, x + V + G with
  // V = dy[320 - x]; and the horizontal displacements in the order a row reads
  // them. Row j of the pass starts at dx index 2 * (160 - j) mod 256 and moves
  // on by 2 per pixel, so it reads along[m] = dx[2m mod 256] from m = (160 - j)
  // mod 128 on: one stretch of 320 consecutive entries, 128 apart being equal.
  constexpr int along_entries = 127 + screen_width;  // m up to 127 + 319
  std::uint16_t column[screen_width];
  std::uint16_t along[along_entries];
  for (int x = 0; x < screen_width; ++x)
    column[x] = static_cast<std::uint16_t>(x + warp.warp_dy_table[static_cast<std::size_t>(screen_width - x)] +
                                           warp.warp_shift);
  for (int m = 0; m < along_entries; ++m)
    along[m] = static_cast<std::uint16_t>(warp.warp_dx_table[static_cast<std::uint8_t>(2 * m)]);

  const std::uint8_t* const from = source.data();
  std::uint16_t positions[screen_width];
  for (int y = 20; y < 180; ++y) {
    const std::uint16_t* const h = along + ((160 - (y - 20)) & 127);
    const auto row = static_cast<std::uint16_t>(screen_width * y);
    // The sum wraps as a 16-bit word, and a word above 64,000 loses 64,000
    // once: this is not a modulo 64,000. A sum of exactly 64,000 reads the
    // byte just after the picture. Plain 16-bit arithmetic over the whole row,
    // which the compiler runs many pixels at a time.
    for (int x = 0; x < screen_width; ++x) {
      const auto s = static_cast<std::uint16_t>(row + column[x] + h[x]);
      positions[x] = static_cast<std::uint16_t>(s > 64000 ? s - 64000 : s);
    }
    std::uint8_t* const to = destination.data() + row;
#pragma GCC unroll 4
    for (int x = 0; x < screen_width; ++x) to[x] = from[positions[x]];
  }
}

void step_warp(Show& show) {
  warp_palette(show.work.tables);
  upload_palette(show);
  build_warp_tables(show.work.warp, show.work.tables.sine_table);
  warp_frame(show.map_page(), show.draw_page(), show.work.warp);
}

}  // namespace retrace
