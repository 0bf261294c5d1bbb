// The seek engine for the page's explore mode: any period's exact picture on
// request, as RGBA for the canvas, with its palette indices and 6-bit colour
// table for the PNG download, the sections for the scrub bar and the pages
// for the inspector. Every call returns at once: nothing here waits for a
// retrace, so none of it needs the program to be suspended.

#include <emscripten.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/colours.h"
#include "platform/font8x8.h"
#include "runtime/seek_engine.h"
#include "runtime/show_periods.h"

namespace {

struct Explorer {
  retrace::SeekEngine engine;
  std::array<std::uint32_t, retrace::picture_size> rgba{};
  std::array<std::uint32_t, retrace::colour_entries> colours{};  // the picture's colour table as RGBA words
  std::vector<std::uint8_t> state;  // a kept state on its way in or out
};

std::unique_ptr<Explorer> explorer;

Explorer& the_explorer() {
  if (!explorer) explorer = std::make_unique<Explorer>();
  return *explorer;
}

}  // namespace

extern "C" {

// Makes the engine for the uninterrupted show (once) and returns its last
// period.
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_open() { return the_explorer().engine.last_period(); }

// A keyframe for a link (web/keyframes.js): the page writes a kept state's
// bytes at explore_state_buffer(size), then explore_import gives it to the
// engine; false for bytes the engine does not take (it then runs from the
// start, as without).
EMSCRIPTEN_KEEPALIVE std::uint8_t* explore_state_buffer(std::uint32_t size) {
  Explorer& e = the_explorer();
  e.state.resize(size);
  return e.state.data();
}
EMSCRIPTEN_KEEPALIVE bool explore_import() {
  Explorer& e = the_explorer();
  const bool taken = e.engine.import_kept(e.state);
  std::vector<std::uint8_t>().swap(e.state);
  return taken;
}
// The state the engine itself keeps that a seek to `period` starts from, as
// a keyframe holds it: its size, the bytes at explore_state_buffer(size). The
// browser tests compare the build's keyframes with it.
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_export(std::uint32_t period) {
  Explorer& e = the_explorer();
  e.state = e.engine.export_kept(e.engine.kept_for(period));
  return static_cast<std::uint32_t>(e.state.size());
}

// The picture of `period` (clamped to the last one) as 64,000 RGBA pixels;
// the colour table's RGBA words are at explore_colours().
EMSCRIPTEN_KEEPALIVE const std::uint32_t* explore_seek(std::uint32_t period) {
  const retrace::PeriodPicture& picture = explorer->engine.seek(period);
  auto* words = reinterpret_cast<std::uint8_t*>(explorer->colours.data());
  retrace::convert_colour_table(picture.dac.data(), retrace::rgba_layout, words);
  for (int i = 0; i < retrace::picture_size; ++i) explorer->rgba[i] = explorer->colours[picture.pixels[i]];
  return explorer->rgba.data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t explore_period() { return explorer->engine.picture().period; }
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_frame() { return explorer->engine.picture().frame; }
EMSCRIPTEN_KEEPALIVE const std::uint32_t* explore_colours() { return explorer->colours.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* explore_indices() { return explorer->engine.picture().pixels.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* explore_dac() { return explorer->engine.picture().dac.data(); }

// Runs ahead for about `budget_ms`; true once every period seeks fast.
EMSCRIPTEN_KEEPALIVE bool explore_prepare(double budget_ms) {
  return explorer->engine.prepare(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(budget_ms)));
}

EMSCRIPTEN_KEEPALIVE std::uint32_t explore_section_count() {
  return static_cast<std::uint32_t>(retrace::show_sections().size());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_section_first(std::uint32_t i) {
  return retrace::show_sections()[i].first_period;
}
EMSCRIPTEN_KEEPALIVE const char* explore_section_title(std::uint32_t i) { return retrace::show_sections()[i].title; }
EMSCRIPTEN_KEEPALIVE bool explore_section_in_relief(std::uint32_t i) { return retrace::show_sections()[i].in_relief; }

// The inspector: with pages kept, each seek also keeps the four pages and
// the roles as they stood when its picture was taken.
EMSCRIPTEN_KEEPALIVE void explore_keep_pages(bool keep) { explorer->engine.keep_pages(keep); }
// Page 0-3 (a-d): 65,536 bytes; its first 64,000 are the picture view.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* explore_page(std::uint32_t page) {
  return explorer->engine.pages().pages[page].data();
}
// The page that holds role 0 (draw), 1 (show) or 2 (map).
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_role(std::uint32_t role) {
  const retrace::PageRoles& roles = explorer->engine.pages().roles;
  return static_cast<std::uint32_t>(role == 0 ? roles.draw : role == 1 ? roles.show : roles.map);
}

// The show's 8x8 font, for the overlay's text: codes 0-127, 8 bytes each.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* explore_font() { return retrace::font8x8.data(); }

}  // extern "C"
