/*
 * Checks how palette levels are computed and reach the display. ramp writes one channel of a run
 * of entries into palette_shadow, three bytes apart, and moves the position on by one, so
 * successive calls fill red, green and blue. The preset steps fill the whole shadow and send it to
 * the display, where the tests read it back or log it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tables/palette.h"

namespace retrace {
namespace {

struct RampCase {
  // Signed, since a ramp may fall as well as rise.
  std::int16_t start, end;
  std::uint16_t count;
  std::vector<std::pair<int, int>> levels;  // (k, level) samples
};

TEST(Ramp, LevelsFollowTheTruncatedLine) {
  const RampCase cases[] = {
      // floor(63k/128): k = 2 gives 0 (the formula, not the 0, 0, 1, 1 of a slip in the table).
      {0, 63, 128, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {127, 62}}},
      {63, 0, 64, {{0, 63}, {1, 63}, {2, 62}, {63, 1}}},
      {0, 63, 255, {{0, 0}, {4, 0}, {5, 1}, {254, 62}}},
      {63, 0, 255, {{0, 63}, {4, 63}, {5, 62}, {254, 1}}},
      {0, 255, 255, {{0, 0}, {1, 1}, {100, 100}, {254, 254}}},
      {0, 63, 256, {{0, 0}, {4, 0}, {5, 1}, {252, 62}, {255, 62}}},
      {63, 63, 256, {{0, 63}, {128, 63}, {255, 63}}},
  };
  // The level is start plus (end - start) * k / count, the quotient cut toward zero. From 63 to 0
  // over 64, k = 2 gives 63 - 1 = 62, where a floor of the whole would give 61. Dividing by count,
  // not count - 1, leaves the last level short of end.
  for (const RampCase& c : cases) {
    TablesState tables;
    PalettePosition position = 0;
    ramp(tables, position, c.start, c.end, c.count);
    EXPECT_EQ(position, 1);
    for (auto [k, level] : c.levels)
      EXPECT_EQ(tables.palette_shadow[3 * k], level) << c.start << "->" << c.end << " over " << c.count << " k=" << k;
  }
}

TEST(Ramp, ThreeRampsFillRedGreenBlueOfTheSameEntries) {
  TablesState tables;
  PalettePosition position = 3 * 10;  // entry 10, red
  ramp(tables, position, 5, 5, 64);
  ramp(tables, position, 6, 6, 64);
  ramp(tables, position, 7, 7, 64);
  EXPECT_EQ(position, 33);
  for (int entry = 0; entry < 256; ++entry) {
    // 64 entries from 10 on are 10 to 73. The rest must keep the 0 of a fresh shadow.
    const bool inside = entry >= 10 && entry < 74;
    EXPECT_EQ(tables.palette_shadow[3 * entry + 0], inside ? 5 : 0) << entry;
    EXPECT_EQ(tables.palette_shadow[3 * entry + 1], inside ? 6 : 0) << entry;
    EXPECT_EQ(tables.palette_shadow[3 * entry + 2], inside ? 7 : 0) << entry;
  }
}

TEST(Ramp, StaysInsideItsEntries) {
  TablesState tables;
  tables.palette_shadow.fill(99);
  PalettePosition position = 3;  // entry 1's red, 255 entries: up to entry 255
  ramp(tables, position, 0, 63, 255);
  EXPECT_EQ(tables.palette_shadow[0], 99);  // entry 0 keeps its levels
  EXPECT_EQ(tables.palette_shadow[1], 99);
  EXPECT_EQ(tables.palette_shadow[2], 99);
  // The last of 255 levels, k = 254, lands at 3 + 3 * 254 = 765, entry 255's red; the green beside
  // it must stay as filled.
  EXPECT_EQ(tables.palette_shadow[3 * 255], 62);
  EXPECT_EQ(tables.palette_shadow[3 * 255 + 1], 99);
}

TEST(Ramp, NeverWritesPastTheShadow) {
  TablesState tables;
  PalettePosition position = 3 * 200 + 2;  // 256 entries from entry 200: runs off the end
  ramp(tables, position, 1, 1, 256);
  // From 602 in steps of three, k = 55 reaches 767, the last byte; the other 200 levels must be
  // dropped.
  EXPECT_EQ(tables.palette_shadow[767], 1);
  // Had the position wrapped at 768, k = 255 would land here: 602 + 765 - 768 = 599.
  EXPECT_EQ(tables.palette_shadow[3 * 199 + 2], 0);
}

// Records every level the display receives.
class DacLog : public HeadlessDisplay {
 public:
  // Both overrides log the byte and then pass it on, so the headless display still works as usual.
  void dac_select(std::uint8_t index) override { selects.push_back(index); HeadlessDisplay::dac_select(index); }
  void dac_write(std::uint8_t level) override { writes.push_back(level); HeadlessDisplay::dac_write(level); }
  std::vector<int> selects, writes;
};

TEST(Presets, WriteEveryEntryAndUploadAll768Levels) {
  struct PresetCase {
    void (*step)(Show&);
    int entry0, entry5, entry255;
  } cases[] = {{step_palette_white, 63, 63, 63}, {step_palette_black, 0, 0, 0}, {step_palette_grey, 0, 1, 62}};
  for (const PresetCase& c : cases) {
    DacLog dac;
    auto show = std::make_unique<Show>(dac);
    // A level that no preset expects, so an entry the step fails to write shows up.
    show->work.tables.palette_shadow.fill(17);
    c.step(*show);
    // One select of entry 0 serves all 768 writes, since the display moves on by itself from level
    // to level.
    ASSERT_EQ(dac.selects, std::vector<int>{0});
    ASSERT_EQ(dac.writes.size(), 768u);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(dac.writes[0 * 3 + channel], c.entry0);
      EXPECT_EQ(dac.writes[5 * 3 + channel], c.entry5);
      EXPECT_EQ(dac.writes[255 * 3 + channel], c.entry255);
    }
    for (int i = 0; i < 768; ++i) EXPECT_EQ(dac.writes[i], show->work.tables.palette_shadow[i]);
  }
}

// Reads the display's own table after the upload: 63 * 4 / 256 is still below 1, 63 * 5 / 256 is
// 1.23, and 252 is the first entry to reach 62.
TEST(Presets, GreyEntriesFollowFloorOf63kOver256) {
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  step_palette_grey(*show);
  for (int k : {0, 4}) EXPECT_EQ(display.dac()[3 * k], 0);
  EXPECT_EQ(display.dac()[3 * 5], 1);
  for (int k : {252, 255}) EXPECT_EQ(display.dac()[3 * k + 2], 62);
}

}  // namespace
}  // namespace retrace
