#pragma once
// The player's overlays drawn as RGBA images on the CPU in the show's 8x8
// font, each an opaque box (nothing of the picture shows through the text),
// at the places player/layout.h gives. The window places them over the
// picture; the page draws them onto its canvas at device pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "player/layout.h"
#include "runtime/seek_engine.h"

namespace retrace {

// An RGBA image, bytes red, green, blue, alpha (straight, not premultiplied).
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  void resize(int w, int h);
  void fill(std::uint32_t colour);  // 0xRRGGBBAA
  void fill_rect(int x, int y, int w, int h, std::uint32_t colour);
  // Text in the 8x8 font, each font pixel `unit` pixels square.
  void text(int x, int y, int unit, const std::string& text, std::uint32_t colour);
};

// One piece drawn: its box in the drawable and its pixels, box-sized.
struct OverlayPiece {
  Box box;
  RgbaImage image;
};

// Every piece the layout has, in drawing order (later over earlier).
// `pages` may be null when the inspector is not shown. `last_period` places
// the bar's marker.
void draw_overlays(const OverlayLayout& layout, const PlayerState& state, const PeriodPicture& picture,
                   const PeriodPages* pages, std::vector<OverlayPiece>& out);

// What the mouse is over in the inspector ("entry 17: levels 63 0 0",
// "page_a x 12 y 40: entry 3, levels ..."); empty when nothing.
std::string inspector_hover(const InspectorLayout& layout, const PeriodPicture& picture, const PeriodPages& pages,
                            int mouse_x, int mouse_y);

}  // namespace retrace
