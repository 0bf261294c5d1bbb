#include "runtime/show_periods.h"

#include <algorithm>
#include <optional>

namespace retrace {

static_assert(boot_retraces == 2435, "the boot sequence lasts 2,435 retraces");
static_assert(show_last_period == 5955, "an uninterrupted show has periods 0 to 5,955");

std::uint32_t run_last_period(const std::vector<std::uint32_t>& key_periods) {
  if (key_periods.empty()) return show_last_period;
  const std::uint32_t first_key = *std::min_element(key_periods.begin(), key_periods.end());
  // A key enters the buffer at the start of its period; frame k polls in the
  // period of its picture, after presenting it.
  std::optional<std::uint32_t> last;
  visit_timeline_frames([&](const TimelineFrame& frame) {
    if (!last && frame.period >= first_key) last = frame.period;
  });
  return last.value_or(show_last_period);  // too late for the last poll: the show ends by itself
}

namespace {

// What a step means for the sections: the steps that start something new
// give its title; flashes and set-ups belong to the section they lead into;
// the rest continue the section they are in.
enum class Role { continues, leads_in, starts };
struct StepSection {
  Role role = Role::continues;
  const char* title = "";
};

constexpr StepSection step_section(std::int16_t step) {
  switch (step) {
    case trig_tables: case palette_white: case palette_black: case emboss_setup:
      return {Role::leads_in, ""};
    case fractal: return {Role::starts, "fractal"};
    case warp: return {Role::starts, "sine warp"};
    case lathe_scene: return {Role::starts, "turned solid"};
    case tube_scene: return {Role::starts, "spiked ball"};
    case tube_variant: return {Role::starts, "finned ball"};
    case logo: return {Role::starts, "closing logo"};
    default: return {Role::continues, ""};
  }
}

std::vector<Section> make_sections() {
  std::vector<Section> sections{{0, "boot screen", false}};
  bool relief = false;
  // A frame's picture first shows in the period after the frame before it
  // (the boot sequence's last retrace, before the first frame).
  std::uint32_t before = boot_retraces;
  bool in_lead_in = false;
  std::uint32_t lead_in_before = 0;  // the same for the first frame of the current lead-in
  std::int16_t previous = -1;
  visit_timeline_frames([&](const TimelineFrame& frame) {
    relief = relief || frame.step == emboss_setup;
    const StepSection s = step_section(frame.step);
    if (s.role == Role::leads_in) {
      if (!in_lead_in) lead_in_before = before;
      in_lead_in = true;
    } else {
      if (s.role == Role::starts && frame.step != previous)
        sections.push_back({(in_lead_in ? lead_in_before : before) + 1, s.title, relief && frame.step != logo});
      in_lead_in = false;
    }
    previous = frame.step;
    before = frame.period;
  });
  return sections;
}

}  // namespace

const std::vector<Section>& show_sections() {
  static const std::vector<Section> sections = make_sections();
  return sections;
}

const Section& section_of(std::uint32_t period) {
  const std::vector<Section>& sections = show_sections();
  auto after = std::upper_bound(sections.begin(), sections.end(), period,
                                [](std::uint32_t p, const Section& s) { return p < s.first_period; });
  return *(after - 1);
}

std::string section_title(const Section& section) {
  return std::string(section.title) + (section.in_relief ? " in relief" : "");
}

}  // namespace retrace
