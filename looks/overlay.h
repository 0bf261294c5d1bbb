#pragma once
// An image a window draws over the picture, 1:1 at a place in its drawable
// pixels, blended by its alpha. Backend-free: the players make them, the
// window backends draw them.

#include <cstdint>

namespace retrace {

struct OverlayImage {
  // Where it goes, in the drawing surface's pixels from its top-left corner
  // (SdlWindow::drawable_size); it may reach past the edges.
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
