#pragma once
// The fractal window and the sine warp's tables, phases and shift.

#include <array>
#include <cstdint>

namespace retrace {

// The part of the complex plane the fractal covers. Each value is a single-
// precision constant, widened without change wherever it is used.
struct FractalWindow {
  float left = -2.0f;   // real part of column 0
  float top = 1.25f;    // imaginary part of row 0
  float step = 0.0125f; // spacing of columns and rows: 13,421,773 / 2^30
};

struct WarpState {
  FractalWindow fractal_window;

  // Horizontal displacement in pixels, -64..64, entry i = sine[(i + p) mod 256] + sine[i].
  std::array<std::int16_t, 256> warp_dx_table{};
  // Vertical displacement already times the row length, -20,480..20,480. The
  // entries are numbered 1 to 320 (column x reads entry 320 - x); element 0 is
  // never written or read, so an entry's number is its index.
  std::array<std::int16_t, 321> warp_dy_table{};
  std::uint8_t warp_dx_phase = 0;   // p: sine_table index, moves on by one per frame
  std::uint8_t warp_dy_phase = 32;  // q: likewise
  std::int16_t warp_shift = 0;      // G: horizontal shift of the whole frame, 2 * sine[p]
};

}  // namespace retrace
