/*
 * Runs the show on a headless display with a timer attached, prints the timer's statistics into
 * memory and checks the frame counts read back from that text. Counting and printing are thus
 * tested together. Keys and timer must be in place before start_up, which runs the show to its
 * end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/headless.h"
#include "run/stats.h"
#include "runtime/show.h"

namespace retrace {
namespace {

// The frame counts per step kind, read back from the printed table.
std::string table_of(const std::vector<std::uint32_t>& keys) {
  HeadlessDisplay display;
  for (std::uint32_t key : keys) display.schedule_key(key);
  auto show = std::make_unique<Show>(display);
  PeriodTimer timer(&show->progress.frame);
  display.set_timer(&timer);
  start_up(*show);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  print_stats(out, timer, nullptr);
  // Closing the stream brings text and size up to date; the buffer is then ours to free, once
  // copied.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

int frames_of(const std::string& table, const std::string& kind) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    // The added space stops a kind from matching a longer name that begins with it; stoi skips the
    // padding before the count.
    if (line.rfind(kind + " ", 0) == 0) return std::stoi(line.substr(kind.size()));
  }
  return 0;
}

TEST(Stats, EveryFrameIsCountedUnderItsStep) {
  const std::string table = table_of({});
  const std::pair<const char*, int> rows[] = {
      {"boot (per period)", 2435}, {"step_trig_tables", 1}, {"step_palette_white", 6}, {"step_palette_black", 3},
      {"step_fractal", 1},         {"step_warp", 600},      {"step_lathe_scene", 2},   {"step_object_frame", 2400},
      {"step_tube_scene", 1},      {"step_tube_variant", 1}, {"step_emboss_setup", 2}, {"step_logo", 1},
      {"step_palette_grey", 1},    {"step_hold", 1},
  };
  // A missing row reads as 0 and fails, as each expected count is at least 1.
  for (auto [kind, frames] : rows) EXPECT_EQ(frames_of(table, kind), frames) << kind << "\n" << table;
}

TEST(Stats, AShowEndedByAKeyCountsOnlyTheFramesItRan) {
  const std::string table = table_of({0});  // ends after timeline frame 1
  EXPECT_EQ(frames_of(table, "boot (per period)"), 2435) << table;
  EXPECT_EQ(frames_of(table, "step_trig_tables"), 1) << table;
  EXPECT_EQ(frames_of(table, "step_palette_white"), 0) << table;
}

}  // namespace
}  // namespace retrace
