#include "effects/warp.h"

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

void warp_frame(const ImagePage& source, ImagePage& destination, const WarpState& warp) {
  const std::int16_t* const dx = warp.warp_dx_table.data();
  const std::int16_t* const dy = warp.warp_dy_table.data();
  const std::int16_t shift = warp.warp_shift;
  for (int y = 20; y < 180; ++y) {
    // The dx index is (2x - 2y + 104) mod 256, carried along the row: the
    // horizontal displacement is constant along lines that fall one pixel to
    // the right per row down.
    std::uint8_t i = static_cast<std::uint8_t>(2 * (160 - (y - 20)));
    const std::uint16_t row = static_cast<std::uint16_t>(screen_width * y);
    for (int x = 0; x < screen_width; ++x) {
      const std::uint16_t here = static_cast<std::uint16_t>(row + x);
      // The sum wraps as a 16-bit word, and a word above 64,000 loses 64,000
      // once: this is not a modulo 64,000. A sum of exactly 64,000 reads the
      // byte just after the picture.
      std::uint16_t from = static_cast<std::uint16_t>(here + dy[screen_width - x] + dx[i] + shift);
      if (from > 64000) from = static_cast<std::uint16_t>(from - 64000);
      destination[here] = source[from];
      i = static_cast<std::uint8_t>(i + 2);
    }
  }
}

void step_warp(Show& show) {
  warp_palette(show.work.tables);
  upload_palette(show);
  build_warp_tables(show.work.warp, show.work.tables.sine_table);
  warp_frame(*show.map_page, *show.draw_page, show.work.warp);
}

}  // namespace retrace
