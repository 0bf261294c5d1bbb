#pragma once
// The emboss lighting pass: the draw page read as a height field, lit through
// a 256x256 light map into page_c.

#include <cstdint>

namespace retrace {

struct ImagePage;

// The light position of every emboss frame: with the radial map its centre
// falls on screen pixel (160, 99).
inline constexpr std::int16_t emboss_light_x = 288;
inline constexpr std::int16_t emboss_light_y = 207;

// Lights `src` into `out` through `light` (map view):
//   - positions 0..6,399 (rows 0-19) are copied unlit;
//   - pass rows r = 0..158 (picture rows 20..178), columns 1..318: with
//     nx = src[i+1] - src[i-1] and ny = src[i-320] - src[i+320] (unsigned
//     bytes), u = light_x + nx - x and v = light_y + ny - r in 16-bit
//     arithmetic, each made 255 when outside 0..255; out[i] = light[256v + u];
//   - positions 57,281..63,680 (row 179 from column 1 to row 199 column 0)
//     are copied unlit;
//   - every other byte of `out` is left alone.
// `out` must be a page of its own: the lit rows read `src` around each pixel.
void emboss_pass(const ImagePage& src, ImagePage& out, const ImagePage& light,
                 std::int16_t light_x, std::int16_t light_y);

// The ways of lighting the rows of a separate light map; all give the same
// bytes, and emboss_pass takes the fastest the processor has. (A light map
// that is the output page is always lit one pixel at a time.)
enum class EmbossKernel : std::uint8_t {
  portable,  // groups of eight in plain C++: the baseline, and other processors
  avx2,      // flat pixels 32 to a register, look-up positions 16 to a register
};
inline constexpr EmbossKernel emboss_kernels[] = {EmbossKernel::portable, EmbossKernel::avx2};
const char* emboss_kernel_name(EmbossKernel kernel);
bool emboss_kernel_available(EmbossKernel kernel);
// The kernel must be available.
void emboss_pass_with(EmbossKernel kernel, const ImagePage& src, ImagePage& out, const ImagePage& light,
                      std::int16_t light_x, std::int16_t light_y);

}  // namespace retrace
