#pragma once
// An image a window draws over the picture, 1:1 at a place in its drawable
// pixels, blended by its alpha. Backend-free: the players make them, the
// window backends draw them.

#include <cstdint>

namespace retrace {

struct OverlayImage {
  int x = 0, y = 0, w = 0, h = 0;
  const std::uint8_t* rgba = nullptr;  // w * h pixels, bytes red, green, blue, alpha (straight)
  std::uint64_t serial = 0;            // changes whenever the pixels do; the same serial is not uploaded again
};

}  // namespace retrace
