#include "tables/palette.h"

#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

void ramp(TablesState& tables, PalettePosition& position, std::int16_t start, std::int16_t end,
          std::uint16_t count) {
  const std::int32_t delta = std::int32_t{end} - std::int32_t{start};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t at = std::int32_t{position} + 3 * k;
    // The show's ramps all fit in the shadow; a ramp that would run past its
    // end stops there rather than write outside the work area.
    if (at >= static_cast<std::int32_t>(tables.palette_shadow.size())) break;
    const std::int32_t step = delta * k / count;  // C++ division truncates toward zero
    tables.palette_shadow[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(start + step);
  }
  position = static_cast<PalettePosition>(position + 1);
}

void upload_palette(Show& show) {
  show.platform.dac_select(0);
  for (std::uint8_t level : show.work.tables.palette_shadow) show.platform.dac_write(level);
}

namespace {

// Every entry's red, green and blue from `start` toward `end` over 256 entries.
void preset(Show& show, std::int16_t start, std::int16_t end) {
  PalettePosition position = 0;
  for (int channel = 0; channel < 3; ++channel) ramp(show.work.tables, position, start, end, 256);
  upload_palette(show);
}

}  // namespace

void step_palette_white(Show& show) { preset(show, 63, 63); }
void step_palette_black(Show& show) { preset(show, 0, 0); }
void step_palette_grey(Show& show) { preset(show, 0, 63); }

}  // namespace retrace
