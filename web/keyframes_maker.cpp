// Makes the page's keyframes at build time (web/make_keyframes.mjs runs it
// under Node.js): the seek engine's kept states over the whole show, as the
// page's own engine keeps them, and for each the first period a link opens
// from it. Built for the same target as the page, so that the states' bytes
// are those the page reads.

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/seek_engine.h"

namespace {

struct Keyframe {
  std::uint32_t first_period;  // links from here to the next keyframe's first period start from it
  std::vector<std::uint8_t> bytes;
};

std::vector<Keyframe> keyframes;

}  // namespace

extern "C" {

// Runs the whole show and returns how many keyframes links need: one per
// kept state after the start that some period's seek starts from.
EMSCRIPTEN_KEEPALIVE std::uint32_t keyframes_make() {
  retrace::SeekEngine engine;
  while (!engine.prepare(std::chrono::seconds(10))) {
  }
  // Links before the first kept state after the start run from the start,
  // which every engine has.
  std::size_t previous = 0;
  for (std::uint32_t period = 0; period <= engine.last_period(); ++period) {
    const std::size_t kept = engine.kept_for(period);
    if (kept == previous) continue;
    previous = kept;
    keyframes.push_back({period, engine.export_kept(kept)});
  }
  return static_cast<std::uint32_t>(keyframes.size());
}

EMSCRIPTEN_KEEPALIVE std::uint32_t keyframes_first_period(std::uint32_t i) { return keyframes[i].first_period; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* keyframes_bytes(std::uint32_t i) { return keyframes[i].bytes.data(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t keyframes_size(std::uint32_t i) {
  return static_cast<std::uint32_t>(keyframes[i].bytes.size());
}

}  // extern "C"
