#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/show_periods.h"
#include "runtime/steps.h"
#include "text/boot.h"

namespace retrace {
namespace {

class CountingDisplay : public HeadlessDisplay {
 public:
  using HeadlessDisplay::HeadlessDisplay;
  void wait_retrace() override { ++retraces; HeadlessDisplay::wait_retrace(); }
  bool poll_key() override {
    poll_periods.push_back(period());
    return HeadlessDisplay::poll_key();
  }
  int retraces = 0;
  std::vector<std::uint32_t> poll_periods;
};

// The retrace counts the period arithmetic builds on, counted off the boot
// actions themselves.
TEST(ShowPeriods, EachBootActionWaitsTheRetracesItsTableGives) {
  for (std::size_t a = 0; a < boot_code_table.size(); ++a) {
    CountingDisplay display;
    auto show = std::make_unique<Show>(display);
    begin_show(*show);
    boot_code_table[a](*show);
    EXPECT_EQ(display.retraces, boot_code_retraces[a]) << "byte code 0x" << std::hex << 0x80 + 2 * a;
  }
}

// Every frame's key poll comes right after the present of the picture the
// expansion says it makes, and the show ends at the last of them.
TEST(ShowPeriods, EveryFramePollsInThePeriodTheExpansionGivesIt) {
  CountingDisplay display;
  auto show = std::make_unique<Show>(display);
  start_up(*show);
  ASSERT_EQ(display.poll_periods.size(), timeline_frames.size());
  for (std::size_t k = 0; k < timeline_frames.size(); ++k)
    ASSERT_EQ(display.poll_periods[k], timeline_frames[k].period) << "frame " << k + 1;
  EXPECT_EQ(display.period(), show_last_period);
  EXPECT_EQ(timeline_frames.front().period, boot_retraces + 1);
}

class LastPeriod : public PeriodSink {
 public:
  void period_image(const PeriodImage& image) override { last = image.period; }
  std::uint32_t last = 0;
};

TEST(ShowPeriods, ARunEndedByAKeyEndsWhereTheArithmeticSays) {
  const std::vector<std::vector<std::uint32_t>> runs = {
      {0}, {1}, {2435}, {2436}, {2437}, {3000}, {3100, 2500}, {5453}, {5454}, {5455}, {5600}, {5955}, {5956}, {99999},
  };
  for (const auto& keys : runs) {
    LastPeriod sink;
    HeadlessDisplay display(&sink);
    for (std::uint32_t k : keys) display.schedule_key(k);
    auto show = std::make_unique<Show>(display);
    start_up(*show);
    EXPECT_EQ(run_last_period(keys), sink.last) << "key at " << keys.front();
  }
  EXPECT_EQ(run_last_period({}), show_last_period);
}

// Where each section begins: at the timeline frame that starts it, or at the
// flashes and set-up steps that lead into it (frame k shows in period 2435 + k).
TEST(ShowPeriods, SectionsBeginWithTheStepsThatStartThem) {
  struct Expected {
    std::uint32_t first_period;
    std::string title;
    bool in_relief;
  };
  const std::vector<Expected> expected = {
      {0, "boot screen", false},           {2435 + 1, "fractal", false},
      {2435 + 6, "sine warp", false},      {2435 + 606, "turned solid", false},
      {2435 + 1207, "spiked ball", false}, {2435 + 1808, "turned solid", true},
      {2435 + 2413, "finned ball", true},  {2435 + 3014, "closing logo", false},
  };
  const std::vector<Section>& sections = show_sections();
  ASSERT_EQ(sections.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sections[i].first_period, expected[i].first_period) << i;
    EXPECT_EQ(sections[i].title, expected[i].title) << i;
    EXPECT_EQ(sections[i].in_relief, expected[i].in_relief) << i;
  }
  const std::pair<std::uint32_t, std::string> lookups[] = {
      {0, "boot screen"}, {2435, "boot screen"}, {2436, "fractal"}, {2440, "fractal"},
      {2441, "sine warp"}, {5448, "finned ball"}, {5449, "closing logo"}, {show_last_period, "closing logo"},
  };
  for (const auto& [period, title] : lookups) EXPECT_EQ(section_of(period).title, title) << period;
}

}  // namespace
}  // namespace retrace
