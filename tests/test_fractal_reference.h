#pragma once
// The fractal computed the plain way, in the x87's extended format, one
// pixel at a time, with the test made on m rounded to an integer: the image
// every fast kernel must reproduce byte for byte.

#include <cmath>
#include <cstdint>

#include "effects/warp_state.h"
#include "runtime/image_page.h"

namespace retrace {

inline void render_fractal_extended(ImagePage& target, const FractalWindow& window) {
  const long double step = window.step;
  long double ci = window.top;
  std::uint16_t position = 0;
  for (int y = 0; y < 200; ++y) {
    long double cr = window.left;
    for (int x = 0; x < 320; ++x) {
      long double zr = cr;
      long double zi = ci;
      std::uint8_t colour = 0;
      for (int k = 128; k > 0; --k) {
        const long double a = zr * zr;
        const long double b = zi * zi;
        const long double m = a + b;
        const long double next_zr = (cr - b) + a;
        const long double product = zr * zi;
        const long double next_zi = 2.0L * product + ci;
        if (std::llrintl(m) > 4) {
          colour = static_cast<std::uint8_t>(161 - k);
          break;
        }
        zr = next_zr;
        zi = next_zi;
      }
      target[position++] = colour;
      cr += step;
    }
    ci -= step;
  }
}

}  // namespace retrace
