#pragma once
// Straight-line colour ramps into the palette shadow, and the upload that
// sends the whole shadow to the display.

#include <cstdint>

namespace retrace {

struct Show;
struct TablesState;

// A palette position: byte 3 * entry + channel of the shadow (0 red, 1 green, 2 blue).
using PalettePosition = std::uint16_t;

// Writes n levels s + trunc((e - s) * k / n), k = 0..n-1, at positions p, p + 3,
// ... (one channel of n consecutive entries), then moves p on by one byte, to
// the next channel of the same first entry.
void ramp(TablesState& tables, PalettePosition& position, std::int16_t start, std::int16_t end,
          std::uint16_t count);

// Sends all 768 shadow levels to the display, entry 0 red first.
void upload_palette(Show& show);

}  // namespace retrace
