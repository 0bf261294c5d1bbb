#include "effects/logo.h"

#include "effects/logo_stream.h"
#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

void draw_logo(ImagePage& page, std::span<const std::uint8_t> codes) {
  // Both positions are 16-bit and every write is a wrapping fill from one of
  // them, so no stream can write outside the page; the loop reads each code
  // of the span once and nothing after it.
  std::uint16_t position = logo_start_position;
  std::uint16_t row_start = logo_start_position;
  std::uint8_t colour = logo_start_colour;
  for (std::uint8_t code : codes) {
    if (code == logo_row_code) {
      row_start = static_cast<std::uint16_t>(row_start + logo_row_bytes);
      position = row_start;
      colour = 0;
    } else if (code == logo_bar_code) {
      fill_wrapping(page, position, logo_bar_bytes, logo_ink);
      position = static_cast<std::uint16_t>(position + logo_bar_bytes + logo_bar_gap_bytes);
      row_start = position;
      colour = 0;
    } else {
      fill_wrapping(page, position, code, colour);
      position = static_cast<std::uint16_t>(position + code);
      colour = static_cast<std::uint8_t>(colour ^ logo_ink);
    }
  }
}

void step_logo(Show& show) {
  // The last byte of the page is left as it was.
  fill_wrapping(show.draw_page(), 0, page_size - 1, 0);
  draw_logo(show.draw_page(), logo_stream);
  show.work.emboss.radial_light_map = true;
}

}  // namespace retrace
