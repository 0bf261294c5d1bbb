#pragma once
// The browser backend. The show's blocking loop runs unchanged: each retrace
// wait suspends the program (Asyncify) and hands control back to the page,
// which resumes it at the retrace's deadline on the browser's clock and passes
// in the key presses that arrived meanwhile. Each period's image is turned
// into RGBA here and handed to the page (its captures and digests), and to
// the page's screen (web/page_screen.h), which chooses what each animation
// frame shows.

#include <array>
#include <cstdint>

#include "platform/vga_display.h"

namespace retrace {

// The sink comes first among the bases so that it exists before VgaDisplay
// is given a pointer to it.
class WebDisplay final : private PeriodSink, public VgaDisplay {
 public:
  WebDisplay() : VgaDisplay(static_cast<PeriodSink*>(this)) {}

  // The latest period's image: 320x200 pixels, 4 bytes each (red, green,
  // blue, 255), row-major.
  const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(rgba_.data()); }

 protected:
  void pace_retrace() override;

 private:
  void period_image(const PeriodImage& image) override;

  std::array<std::uint32_t, 64000> rgba_{};
  std::array<std::uint32_t, dac_entries> colours_{};  // the colour table as RGBA words
  std::uint32_t colours_version_ = 0;
  bool have_colours_ = false;
};

}  // namespace retrace
