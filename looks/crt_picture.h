#pragma once
// The picture the crt look draws from: the picture with a little of the
// light scattered in the glass mixed in, a glow from the mean of each 4x4
// block of pixels spread linearly between block centres. Mixed by level, it
// keeps the picture's mean level. Made on the CPU: on a software renderer a
// pass of its own would cost more than this. The window and the page (its
// WebAssembly, web/look_wasm.cpp) both make it here.

#include <cstdint>

#include "looks/look_constants.h"  // crt_glow_share, generated from looks/look_constants.txt

namespace retrace {

// `picture` and `out` are 320x200 pixels of 4 bytes, each byte mixed alike
// (the colours in any order, and an opaque alpha stays opaque); they must not
// overlap.
void make_crt_picture(const std::uint8_t* picture, std::uint8_t* out);

}  // namespace retrace
