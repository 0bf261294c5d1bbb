#pragma once
// Images drawn over the picture at the screen's own resolution: text, panels,
// a timeline bar. The window draws them after the picture, in list order,
// each at its place one texel to one screen pixel, blended by its alpha.

#include <cstdint>

namespace retrace {

struct OverlayImage {
  // Where it goes, in the drawing surface's pixels from its top-left corner
  // (SdlWindow::output_size); it may reach past the edges.
  int x = 0, y = 0, w = 0, h = 0;
  // w * h pixels, rows from the top, 4 bytes each: red, green, blue and a
  // straight (not premultiplied) alpha, 0 transparent to 255 opaque. Read
  // during the draw only.
  const std::uint8_t* rgba = nullptr;
  // Names the pixels: an overlay with the serial and size of one drawn
  // before is not uploaded again. Give a new serial whenever the pixels
  // change; 0 means "uploaded at every draw".
  std::uint64_t serial = 0;
};

}  // namespace retrace
