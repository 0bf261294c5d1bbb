#pragma once
// The looks: how the 320x200 picture is drawn on a screen of another size.
// The drawing itself is a shader (looks/look_shader.glsl) that the window
// and the page share; this is the arithmetic of its sharp look, on the CPU, so
// that tests can check it and compare a screenshot with it.
//
// - sharp:  every picture pixel covers exactly its share of the screen, at any
//           size: each screen pixel takes the picture pixels under it in
//           proportion to the area they cover (a box filter), so a picture
//           pixel's edges are at most one screen pixel soft.
// - pixels: hard nearest-neighbour pixels; at a fractional scale some picture
//           rows and columns get one screen pixel more than others.
// - crt:    the picture as a VGA monitor drew it: each picture row two beam
//           lines (the mode was double-scanned), a phosphor mask and a little
//           glow; see the shader (looks/look_shader.glsl).
//
// Looks change only the screen: captures, screenshots and the raw stream are
// always the exact picture.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace retrace {

enum class Look : std::uint8_t { sharp, pixels, crt };

inline constexpr std::array<Look, 3> all_looks = {Look::sharp, Look::pixels, Look::crt};
// For messages: every look's name, in order.
inline constexpr const char* look_names = "sharp, pixels, crt";

const char* look_name(Look look);
// The look called `name`; false if there is none.
bool find_look(std::string_view name, Look& look);
// The one after `look`, back to the first after the last (for a key that cycles).
Look next_look(Look look);

// Along one axis of the sharp look: the picture pixels that one screen pixel
// takes, and in what shares. A screen pixel spans `picture_pixels /
// screen_pixels` picture pixels; up to twice as many screen pixels as picture
// pixels it touches at most three. (Below half size its span is cut to two
// picture pixels, so that three still suffice: some picture pixels are then
// left out, as they must be at so small a size.) Up to a span of one the
// shader makes the blend of the two with one bilinear texture fetch, whose
// weights the texture unit rounds (to 1/256 or finer): within a level of
// these shares.
struct AxisTaps {
  int first = 0;                // the first picture pixel it touches
  float share[3] = {0, 0, 0};   // of that one and the next two; they add up to 1
};

// Screen pixel `screen_index` (0 at the picture's edge) of `screen_pixels`
// across a picture of `picture_pixels`. The shader computes exactly this, in
// the same single-precision steps.
AxisTaps sharp_taps(int picture_pixels, int screen_pixels, int screen_index);
// The same with the span widened to at least `least_span` picture pixels:
// the crt look's spot along a beam line.
AxisTaps area_taps(int picture_pixels, int screen_pixels, int screen_index, float least_span);

// How much of the screen each picture pixel covers along the axis, in screen
// pixels: the shares it gets from every screen pixel, added up. Even pixels
// have screen_pixels / picture_pixels each.
std::vector<double> sharp_coverage(int picture_pixels, int screen_pixels);

}  // namespace retrace
