#include "web/web_display.h"

#include <emscripten.h>

#include <cmath>

#include "web/page_screen.h"

extern "C" {
// web/library.js. Suspends the show until the retrace that begins `period`
// has ended (at once when the page runs fast) and returns the number of key
// presses that arrived while it waited.
int web_wait_retrace(std::uint32_t period);
// Hands the page one period's image: 64,000 RGBA pixels at `rgba`, and its
// colour table as 256 RGBA words at `colours` (entry 0 fills the border).
void web_period_image(std::uint32_t period, const std::uint8_t* rgba, const std::uint32_t* colours);
// When the period under way began on the page's clock, in milliseconds: the
// deadline of the retrace wait it began with.
double web_period_due();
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
    convert_colour_table(image.dac, rgba_layout, reinterpret_cast<std::uint8_t*>(colours_.data()));
    colours_version_ = image.dac_version;
    have_colours_ = true;
  }
  for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours_[image.pixels[i]];
  // The screen chooses what each refresh shows from every period's exact
  // picture, each at its place on the 70 Hz grid.
  page_screen().add(TimelineEntry{image.period, image.period, std::llround(web_period_due() * 1e6), true},
                    image.pixels, image.dac);
  web_period_image(image.period, rgba(), colours_.data());
}

}  // namespace retrace
