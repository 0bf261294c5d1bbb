#pragma once
// Two or more of the show's exact pictures mixed into one, as a refresh
// that covers parts of several display periods shows them
// (pacing/presentation_policy.h): in linear light, the way the light of the
// periods would add up on the screen over the refresh. Each 8-bit level
// (the colours every output makes, platform/colours.h) is decoded from
// sRGB, the parts are weighted and summed, and the sum is encoded again and
// rounded to the nearest level. Before any look: the window draws its look
// from the result as from any picture. Plain integer arithmetic after a
// one-off table, so that every build (the page's WebAssembly too) mixes
// alike.

#include <cstddef>
#include <cstdint>

#include "platform/colours.h"

namespace retrace {

struct BlendPart {
  const std::uint8_t* pixels = nullptr;  // 64,000 palette indices
  const std::uint8_t* dac = nullptr;     // 256 x red, green, blue, 6-bit levels
  double weight = 0;                     // the parts' weights sum to 1
};

// The most parts one mix takes.
inline constexpr std::size_t max_blend_parts = 8;

// Writes the mix of `count` parts (1 to max_blend_parts; one is its picture
// exactly) as 320x200 pixels of `layout` (an opaque alpha where it has
// one) to `out`, and returns the mix of the parts' colour 0, the border,
// as the first layout.size bytes of the word in memory order.
std::uint32_t blend_pictures(const BlendPart* parts, std::size_t count, ColourLayout layout, std::uint8_t* out);

// The sRGB level nearest to `linear` (0 to 1), and a level's light: the
// conversions the mix is defined by, in double precision.
double srgb_to_linear(double level);  // level 0 to 1
double linear_to_srgb(double linear);

}  // namespace retrace
