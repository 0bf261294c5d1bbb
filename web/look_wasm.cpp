// The page's drawing of the looks on the processor, and the parts of its
// WebGL drawing that are not the shader, as a small WebAssembly module of
// its own (look_drawing.wasm) that web/look_drawing.js runs where the looks
// are drawn, in a worker or on the page: the window's own code
// (looks/look_cpu.*, looks/crt_picture.*, platform/screen_geometry.h), so
// that the page draws what the window draws.
//
// One drawing at a time: look_plan sizes it, the page writes the RGBA
// picture at look_picture(), look_draw draws it and gives the surface.

#include <cstdint>
#include <vector>

#include "looks/crt_picture.h"
#include "looks/look_cpu.h"
#include "platform/screen_geometry.h"

namespace {

using namespace retrace;

constexpr int picture_bytes = picture_columns * picture_rows * 4;
std::uint8_t picture[picture_bytes];
std::uint8_t crt_picture[picture_bytes];
int rect[4];
CpuLookPlan plan;
bool planned = false;
std::vector<std::uint8_t> surface;

}  // namespace

extern "C" {

// The crt look's tables take a sine and a cosine per screen row. The C
// library's would bring its reduction of huge arguments along, 6 KB of the
// page's first load for arguments never above 2,600; the browser's own
// (Math.sin, Math.cos: the same fdlibm algorithm) are at hand instead.
double browser_sin(double);  // imported: web/look_library.js
double browser_cos(double);
double sin(double x) { return browser_sin(x); }
double cos(double x) { return browser_cos(x); }

// Where the page puts the picture to draw: 320x200 RGBA.
std::uint8_t* look_picture() { return picture; }

// The picture's rectangle on a surface of w x h (picture_rect without
// whole-number scaling, which the page does not offer): x, y, w, h.
const int* look_rect(int w, int h) {
  const ScreenRect r = picture_rect(w, h, false);
  rect[0] = r.x;
  rect[1] = r.y;
  rect[2] = r.w;
  rect[3] = r.h;
  return rect;
}

// The crt look's picture made from the picture: the WebGL drawing's texture.
const std::uint8_t* look_crt_picture() {
  make_crt_picture(picture, crt_picture);
  return crt_picture;
}

// Makes ready to draw `look` (its number, as enum class Look) on a surface
// of w x h, all transparent outside the picture's rectangle (the page's
// border is the page's own); only a new look or size makes it again.
void look_plan(int look, int w, int h) {
  const auto as = static_cast<Look>(look);
  if (planned && plan.look == as && plan.surface_w == w && plan.surface_h == h) return;
  plan = make_cpu_look_plan(as, rgba_layout, w, h, picture_rect(w, h, false));
  planned = true;
  surface.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
}

// Draws the picture in the planned look; the surface, w x h RGBA.
const std::uint8_t* look_draw() {
  const std::uint8_t* source = plan.look == Look::crt ? look_crt_picture() : picture;
  draw_cpu_look(plan, source, surface.data(), plan.surface_w * 4);
  return surface.data();
}

}  // extern "C"
