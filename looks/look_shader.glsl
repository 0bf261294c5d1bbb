// The looks (platform/screen_look.h) and the overlays, for the window
// (GLSL 330 core) and the page (GLSL ES 3.00, WebGL 2). Each build puts its
// own #version line and precision in front and defines VERTEX_STAGE or
// FRAGMENT_STAGE, the latter with LOOK set to LOOK_SHARP, LOOK_PIXELS or
// LOOK_CRT (as numbers), or with OVERLAY: programs that share the vertex stage. With WIDE
// too, a look also takes picture pixels from a span wider than one (a
// picture smaller than 320x200 on the screen). A program for each case rather
// than uniforms to choose: software renderers run every branch of a shader
// for every pixel.
//
// A quad covers the rectangle u_rect, given in pixels from the surface's
// top-left corner as the window and the page both count them; each fragment
// knows its centre in the pixels of the image drawn (v_picture), from that
// image's top-left corner, its first row in memory.

uniform vec2 u_surface;  // the drawing surface, in pixels
uniform vec4 u_rect;     // the image's rectangle: left, top, width, height in pixels
uniform vec2 u_picture;  // the image drawn into it: 320x200 for the picture, an overlay's size

const float pi = 3.14159265;

// The crt look's constants (crt_...) and the looks' numbers (LOOK_SHARP, ...)
// come in front of this file from looks/look_constants.txt.

// What the fragment stage needs that is the same all over the quad comes
// from the vertex stage as flat values: software renderers would otherwise
// work it out again for every pixel.
#ifdef VERTEX_STAGE
#define PASS out
#else
#define PASS in
#endif
PASS vec2 v_picture;        // the fragment's centre in the image's pixels, from the top-left
PASS vec2 v_uv;             // the same in texture coordinates
flat PASS vec2 v_span;      // a screen pixel's span in the image's pixels (at most 2)
flat PASS vec2 v_per_span;  // and its inverse
flat PASS vec2 v_texel;     // an image pixel in texture coordinates
flat PASS vec2 v_beam_span; // the crt look's span: along a line at least the beam's spot
flat PASS vec2 v_beam_per_span;
flat PASS vec2 v_beam;      // the crt look's two harmonics at this size, averaged over a pixel
flat PASS float v_beam_phase;  // the crt look's phase down the picture per screen row

#ifdef VERTEX_STAGE

float sinc(float x) { return x < 1e-4 ? 1.0 : sin(x) / x; }

void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec2 pixel = u_rect.xy + corner * u_rect.zw;
  gl_Position = vec4(pixel.x / u_surface.x * 2.0 - 1.0, 1.0 - pixel.y / u_surface.y * 2.0, 0.0, 1.0);
  v_uv = corner;
  v_picture = corner * u_picture;
  v_span = min(u_picture / u_rect.zw, vec2(2.0));
  v_per_span = 1.0 / v_span;
  v_texel = 1.0 / u_picture;
  v_beam_span = vec2(max(v_span.x, crt_spot_span), v_span.y);
  v_beam_per_span = 1.0 / v_beam_span;

  v_beam_phase = 4.0 * pi * u_picture.y / u_rect.w;
  float line = u_rect.w / crt_beam_lines;  // screen pixels per beam line
  v_beam = vec2(crt_beam_depth * clamp(line - 2.0, 0.0, 1.0) * sinc(pi / line),
                crt_beam_edge * clamp(line / 2.0 - 2.0, 0.0, 1.0) * sinc(2.0 * pi / line));
}

#endif
#ifdef FRAGMENT_STAGE

// LOOK: the picture, read with linear filtering but for the pixels look; the
// crt look takes it with its glow mixed in (make_crt_picture in
// looks/crt_picture.h). OVERLAY: the overlay.
uniform sampler2D u_image;
out vec4 fragment;

#ifdef LOOK

vec3 picture_pixel(ivec2 at) {
  return texelFetch(u_image, clamp(at, ivec2(0), ivec2(u_picture) - 1), 0).rgb;
}

// The screen pixel centred at `centre` spanning `span` picture pixels (each
// axis apart), filtered by area: every picture pixel under it counts by the
// part of the span it covers. sharp_taps in platform/screen_look.cpp makes
// the same shares in the same steps. Up to a span of 1 that is two picture
// pixels per axis, the one before the last boundary under the span and the
// one after it; up to 2 (WIDE) three.
vec3 area_sample(vec2 centre, vec2 span, vec2 per_span) {
  vec2 b = centre + 0.5 * span;
#ifndef WIDE
  // One bilinear fetch between the two pixels' centres blends them in
  // those shares, to the texture unit's precision (1/256 or finer).
  vec2 boundary = floor(b);
  vec2 after = clamp((b - boundary) * per_span, 0.0, 1.0);  // the share of the picture pixel after it
  return texture(u_image, (boundary - 0.5 + after) * v_texel).rgb;
#else
  vec2 a = centre - 0.5 * span;
  vec2 first = floor(a);
  vec2 s0 = (min(b, first + 1.0) - a) * per_span;
  vec2 s1 = (clamp(b, first + 1.0, first + 2.0) - (first + 1.0)) * per_span;
  vec2 s2 = (max(b, first + 2.0) - (first + 2.0)) * per_span;
  ivec2 f = ivec2(first);
  vec3 c = vec3(0.0);
  for (int y = 0; y < 3; ++y) {
    float sy = y == 0 ? s0.y : y == 1 ? s1.y : s2.y;
    c += (picture_pixel(f + ivec2(0, y)) * s0.x + picture_pixel(f + ivec2(1, y)) * s1.x +
          picture_pixel(f + ivec2(2, y)) * s2.x) * sy;
  }
  return c;
#endif
}

void main() {
#if LOOK == LOOK_SHARP
  fragment = vec4(area_sample(v_picture, v_span, v_per_span), 1.0);
#elif LOOK == LOOK_PIXELS
  // The picture pixel under the fragment's centre, found in whole numbers:
  // a centre on a boundary between two (at some sizes a whole column or
  // row of them) then takes the one after it on every renderer, as the
  // window's drawing on the processor does, rather than whichever the
  // rounding of an interpolated coordinate gives.
  ivec2 screen = ivec2(int(gl_FragCoord.x), int(u_surface.y - gl_FragCoord.y));  // from the top-left
  ivec2 at = ((screen - ivec2(u_rect.xy)) * 2 + 1) * ivec2(u_picture) / (ivec2(u_rect.zw) * 2);
  fragment = vec4(picture_pixel(at), 1.0);
#else
  // crt: the picture sampled as in the sharp look, the span along a line
  // widened to the beam's spot. Light adds up linearly; the picture's levels
  // are close to its square (a gamma of 2), which is cheap both ways.
  vec3 level = area_sample(v_picture, v_beam_span, v_beam_per_span);
  vec3 light = level * level;
  // A beam line's centre is at an odd multiple of pi. From the fragment's
  // own row rather than an interpolated coordinate: the phase is the look's
  // steepest input, and so the processor's drawing of it gives the same.
  float t = (u_surface.y - gl_FragCoord.y - u_rect.y) * v_beam_phase;
  vec3 narrow = 1.0 - crt_beam_spread * light;
  float c = cos(t);  // and cos(2t) = 2c^2 - 1: one cosine rather than two, which software renderers feel
  vec3 beam = 1.0 - v_beam.x * narrow * c + v_beam.y * narrow * narrow * (2.0 * c * c - 1.0);
  // An aperture grille: a red, a green and a blue stripe, one screen pixel
  // each, lit as brightly on average as no mask at all.
  float stripe = fract(gl_FragCoord.x * (1.0 / 3.0));  // 1/6, 1/2 or 5/6
  vec3 mask = mix(vec3(crt_mask_other), vec3(1.0), step(abs(stripe - vec3(1.0 / 6.0, 0.5, 5.0 / 6.0)), vec3(0.1)));
  mask *= 3.0 / (1.0 + 2.0 * crt_mask_other);
  fragment = vec4(sqrt(min(light * beam * mask * crt_level_gain, 1.0)), 1.0);
#endif
}

#endif
#ifdef OVERLAY

// One texel to one screen pixel.
void main() { fragment = texelFetch(u_image, ivec2(floor(v_picture)), 0); }

#endif
#endif
