#pragma once
// The show's display periods worked out from its fixed data: how many
// retraces the boot script waits, which period shows each timeline frame's
// picture, where the show and a run ended by a key press end, and the
// sections a viewer can jump between. The show itself never reads these; the
// engine that seeks in it, --stats and the command line do.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/timeline.h"
#include "text/boot.h"

namespace retrace {

// Retraces the boot sequence waits in all: the sum over its script.
constexpr std::uint32_t count_boot_retraces() {
  std::uint32_t retraces = 0;
  for (std::uint8_t byte : boot_script)
    if (byte >= 0x80) retraces += boot_code_retraces[(byte - 0x80) >> 1];
  return retraces;
}
inline constexpr std::uint32_t boot_retraces = count_boot_retraces();

// One timeline frame: its step, the timeline entry that names it, and the
// period whose picture is the one its frame tail presents after its retrace
// wait. Frame k is timeline_frames[k - 1].
struct TimelineFrame {
  std::int16_t step = 0;
  std::uint16_t entry = 0;
  std::uint32_t period = 0;
};

// Hands each timeline frame in turn to `visit`, worked out from the timeline
// as it goes; code that runs over the frames once walks them this way rather
// than through the table below, which a program then need not carry.
template <typename Visit>
constexpr void visit_timeline_frames(Visit&& visit) {
  std::uint32_t runs = 1, period = boot_retraces;
  for (std::size_t e = 0; e < timeline.size(); ++e) {
    const std::int16_t entry = timeline[e];
    if (entry < 0) {
      runs = static_cast<std::uint32_t>(-entry);
      continue;
    }
    if (entry == exit_program) break;
    for (; runs > 0; --runs) {
      // The step's own waits, then the frame tail's one; its present follows.
      period += step_own_retraces(entry) + 1;
      visit(TimelineFrame{entry, static_cast<std::uint16_t>(e), period});
    }
    runs = 1;
  }
}

// Step calls that are followed by a frame tail: all but the last (step_exit).
constexpr std::uint32_t count_timeline_frames() {
  std::uint32_t frames = 0;
  visit_timeline_frames([&](const TimelineFrame&) { ++frames; });
  return frames;
}
inline constexpr std::uint32_t timeline_frame_count = count_timeline_frames();

constexpr std::array<TimelineFrame, timeline_frame_count> expand_timeline() {
  std::array<TimelineFrame, timeline_frame_count> frames{};
  std::size_t k = 0;
  visit_timeline_frames([&](const TimelineFrame& frame) { frames[k++] = frame; });
  return frames;
}
inline constexpr std::array<TimelineFrame, timeline_frame_count> timeline_frames = expand_timeline();

// The last display period of an uninterrupted show: its last frame's picture.
inline constexpr std::uint32_t show_last_period = timeline_frames.back().period;
inline constexpr std::uint32_t show_periods = show_last_period + 1;

// The last period of a run with key presses at the start of the given
// periods: the first frame whose key poll (right after its present) finds
// one ends the show there.
std::uint32_t run_last_period(const std::vector<std::uint32_t>& key_periods);

// A stretch of the show that a viewer can jump to: its first period and a
// title. Sections begin at period 0 (the boot screen) and at each timeline
// step that starts something new, together with the flashes and set-up steps
// right before it.
struct Section {
  std::uint32_t first_period = 0;
  const char* title = "";
  bool in_relief = false;  // the emboss pass lights this section's pictures
};
const std::vector<Section>& show_sections();

// The section that `period` lies in.
const Section& section_of(std::uint32_t period);

// A section's title as a viewer reads it: "the turned solid in relief"
// where the emboss pass lights it.
std::string section_title(const Section& section);

}  // namespace retrace
