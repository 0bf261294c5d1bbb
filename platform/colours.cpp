/*
 * Rewrites colour triples entry by entry at the layout's byte offsets.
 */
#include "platform/colours.h"

namespace retrace {

void convert_colour_table(const std::uint8_t* dac, ColourLayout layout, std::uint8_t* out) {
  for (int i = 0; i < colour_entries; ++i, dac += 3, out += layout.size) {
    out[layout.red] = level_to_8bit(dac[0]);
    out[layout.green] = level_to_8bit(dac[1]);
    out[layout.blue] = level_to_8bit(dac[2]);
    // Unchecked, no_alpha would act as offset 255, outside the entry.
    if (layout.alpha != no_alpha) out[layout.alpha] = 0xFF;
  }
}

}  // namespace retrace
