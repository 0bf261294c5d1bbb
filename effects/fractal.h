#pragma once
// The Mandelbrot image that the sine warp ripples.

#include <cstdint>

#include "effects/warp_state.h"

namespace retrace {

struct ImagePage;

// Writes the 64,000 picture bytes of `target`, row by row from the top; bytes
// 64,000 and up are left alone. Pixel (x, y) is the point c = left + x * step
// + (top - y * step) i. Its colour is 33 + the number of tests z passes before
// the first it fails (z1 = c, z(n+1) = z(n)^2 + c, at most 128 tests; a test
// fails when |z|^2 rounds to an integer above 4), or 0 if it passes all 128.
void render_fractal(ImagePage& target, const FractalWindow& window);

// The ways of computing the same image. Each lane of each kernel makes the
// same double-precision operations in the same order for its pixel, so every
// kernel gives the same bytes; render_fractal takes the fastest the processor has.
enum class FractalKernel : std::uint8_t {
  scalar,  // one pixel at a time: the plain version, and the one for other processors
  sse2,    // two pixels per register, the x86-64 baseline
  avx,     // four pixels per register
};
inline constexpr FractalKernel fractal_kernels[] = {FractalKernel::scalar, FractalKernel::sse2,
                                                    FractalKernel::avx};
const char* fractal_kernel_name(FractalKernel kernel);
bool fractal_kernel_available(FractalKernel kernel);
// The kernel must be available.
void render_fractal_with(FractalKernel kernel, ImagePage& target, const FractalWindow& window);

}  // namespace retrace
