#include "web/web_display.h"

#include <emscripten.h>

extern "C" {
// web/library.js. Suspends the show until the retrace that begins `period`
// has ended (at once when the page runs fast) and returns the number of key
// presses that arrived while it waited.
int web_wait_retrace(std::uint32_t period);
// Hands the page one period's image: 64,000 RGBA pixels at `rgba`.
void web_period_image(std::uint32_t period, const std::uint8_t* rgba);
}

namespace retrace {

void WebDisplay::pace_retrace() {
  // Keys can only have arrived while the show was suspended here, so they
  // enter the buffer at the very start of the new period, before anything
  // else happens in it.
  const int keys = web_wait_retrace(period() + 1);
  for (int i = 0; i < keys; ++i) press_key();
}

void WebDisplay::period_image(const PeriodImage& image) {
  // The RGBA words are rebuilt only when the colour table has changed. The
  // canvas takes bytes red, green, blue, alpha: little-endian 0xAABBGGRR.
  if (!have_colours_ || image.dac_version != colours_version_) {
    for (int i = 0; i < dac_entries; ++i) {
      const std::uint32_t r = level_to_8bit(image.dac[3 * i + 0]);
      const std::uint32_t g = level_to_8bit(image.dac[3 * i + 1]);
      const std::uint32_t b = level_to_8bit(image.dac[3 * i + 2]);
      colours_[static_cast<std::size_t>(i)] = 0xFF000000u | (b << 16) | (g << 8) | r;
    }
    colours_version_ = image.dac_version;
    have_colours_ = true;
  }
  for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours_[image.pixels[i]];
  web_period_image(image.period, rgba());
}

}  // namespace retrace
