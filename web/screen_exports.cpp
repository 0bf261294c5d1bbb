// The page's screen (web/page_screen.h) exported to web/page.js and
// web/explore.js: the policy chosen, each animation frame's present and the
// picture it chose, the report of what the display showed. Times are the
// page's, in milliseconds.

#include <emscripten.h>

#include <cmath>
#include <string>

#include "session/json.h"
#include "web/page_screen.h"

extern "C" {
// The linear-light mix's tables (looks/linear_blend.cpp) take a power per
// level, once. The C library's pow would bring some 3 KB of code and tables
// into the first load; the browser's (Math.pow) is at hand instead. Nothing
// of the show takes a power.
double browser_pow(double x, double y);  // imported: web/library.js
double pow(double x, double y) { return browser_pow(x, y); }
}

namespace retrace {

PageScreen& page_screen() {
  static PageScreen screen;
  return screen;
}

}  // namespace retrace

namespace {

std::int64_t ns_of_ms(double ms) { return std::llround(ms * 1e6); }

std::string handed_out;  // the last string handed to the page

const char* hand_out(std::string text) {
  handed_out = std::move(text);
  return handed_out.c_str();
}

}  // namespace

extern "C" {

// The policy by its number: 0 even, 1 blend, 2 free (SyncMode).
EMSCRIPTEN_KEEPALIVE void screen_set_sync(int mode) {
  if (mode >= 0 && mode <= 2) retrace::page_screen().set_mode(static_cast<retrace::SyncMode>(mode));
}

// A present: at an animation frame (`frame`, `now` its timestamp) or at once.
// Returns 1 when the picture to show changed (screen_rgba, screen_border).
EMSCRIPTEN_KEEPALIVE int screen_present(double now, bool frame) {
  return retrace::page_screen().present(ns_of_ms(now), frame) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* screen_rgba() { return retrace::page_screen().rgba(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t screen_border() { return retrace::page_screen().border(); }
// The period the picture shown is of, or covers most of where it mixes
// several; -1 before any.
EMSCRIPTEN_KEEPALIVE int screen_period() {
  const retrace::PageScreen& s = retrace::page_screen();
  return s.has_picture() ? static_cast<int>(s.shown().main().entry.period) : -1;
}
// The periods the picture shown is made of, with their weights in
// billionths, as JSON: [[period, weight], ...].
EMSCRIPTEN_KEEPALIVE const char* screen_plan() { return hand_out(retrace::plan_json(retrace::page_screen().shown())); }
// The measured refresh rate, in hertz.
EMSCRIPTEN_KEEPALIVE double screen_hz() { return retrace::page_screen().meter().hz(); }
// What the display showed, as --stats reports it: JSON, one string a line.
EMSCRIPTEN_KEEPALIVE const char* screen_report(double now) {
  std::string j = "[";
  for (const std::vector<std::string>& forms : retrace::page_screen().report(ns_of_ms(now))) {
    if (j.size() > 1) j += ',';
    retrace::append_json_string(j, forms.front());
  }
  return hand_out(j + "]");
}

}  // extern "C"
