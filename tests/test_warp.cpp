#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>

#include "effects/warp.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tables/trig_tables.h"
#include "tests/warp_reference.h"

namespace retrace {
namespace {

// A show whose sine table is the amplitude-32 one, as when the warp runs.
std::unique_ptr<Show> show_with_sine(Platform& platform) {
  auto show = std::make_unique<Show>(platform);
  step_trig_tables(*show);
  return show;
}

std::array<int, 3> entry(const std::uint8_t* levels, int e) {
  return {levels[3 * e], levels[3 * e + 1], levels[3 * e + 2]};
}

TEST(WarpPalette, EntriesOverBlackAndOverWhite) {
  struct Case { int entry; std::array<int, 3> over_black, over_white; };
  const Case cases[] = {
      {0, {0, 0, 0}, {0, 63, 63}},        {1, {0, 0, 0}, {0, 63, 63}},
      {3, {1, 0, 0}, {1, 63, 63}},        {127, {62, 0, 0}, {62, 63, 63}},
      {128, {63, 0, 63}, {63, 63, 63}},   {129, {63, 0, 63}, {63, 63, 63}},
      {130, {62, 0, 63}, {62, 63, 63}},   {191, {1, 0, 32}, {1, 63, 32}},
      {192, {0, 0, 32}, {63, 63, 32}},    {255, {0, 0, 1}, {63, 63, 1}},
  };
  for (bool white : {false, true}) {
    HeadlessDisplay display;
    auto show = show_with_sine(display);
    if (white) step_palette_white(*show); else step_palette_black(*show);
    step_warp(*show);
    for (const Case& c : cases) {
      const auto& expected = white ? c.over_white : c.over_black;
      EXPECT_EQ(entry(show->work.tables.palette_shadow.data(), c.entry), expected) << "entry " << c.entry << (white ? " over white" : " over black");
      EXPECT_EQ(entry(display.dac(), c.entry), expected) << "uploaded entry " << c.entry;
    }
  }
}

// The source page is zero but for a few marked positions, so a destination
// byte names the position it was read from.
struct Marked { std::uint16_t position; std::uint8_t mark; };

TEST(StepWarp, FirstAndLastCallOfTheTimelineReadTheirSourcePositions) {
  HeadlessDisplay display;
  auto show = show_with_sine(display);
  step_palette_black(*show);
  show->roles.map = Page::a;
  show->roles.draw = show->roles.show = Page::b;
  // 52,866 is where a modulo-64,000 wrap would have read (0, 20) from.
  const Marked marks[] = {{54402, 11}, {52866, 12}, {961, 13}, {10629, 14}};
  for (const Marked& m : marks) show->page_a[m.position] = m.mark;

  step_warp(*show);
  EXPECT_EQ(show->page_b[320 * 20 + 0], 11);     // t = -11,134 -> 54,402
  EXPECT_EQ(show->page_b[320 * 179 + 319], 13);  // t = 64,961 -> 961
  EXPECT_EQ(show->work.warp.warp_shift, 2);
  EXPECT_EQ(show->work.warp.warp_dy_table[320], -17600);
  EXPECT_EQ(show->work.warp.warp_dx_table[64], 64);

  for (int n = 1; n < 600; ++n) step_warp(*show);
  EXPECT_EQ(show->work.warp.warp_shift, 54);  // 2 * sine[88]
  EXPECT_EQ(show->page_b[320 * 20 + 0], 14);  // V = 4,160, H = 15: 10,629
  EXPECT_EQ(show->work.warp.warp_dx_phase, 88);
  EXPECT_EQ(show->work.warp.warp_dy_phase, 120);
  for (const Marked& m : marks) EXPECT_EQ(show->page_a[m.position], m.mark);  // the source only read
}

TEST(WarpTables, StayInTheirRangesAndMoveTheirPhases) {
  HeadlessDisplay display;
  auto show = show_with_sine(display);
  WarpState& warp = show->work.warp;
  ASSERT_EQ(warp.warp_dx_phase, 0);
  ASSERT_EQ(warp.warp_dy_phase, 32);
  int dx_low = 0, dx_high = 0, dy_low = 0, dy_high = 0;
  for (int n = 0; n < 256; ++n) {
    build_warp_tables(warp, show->work.tables.sine_table);
    EXPECT_EQ(warp.warp_dx_phase, (n + 1) % 256);
    EXPECT_EQ(warp.warp_dy_phase, (n + 33) % 256);
    for (std::int16_t h : warp.warp_dx_table) { dx_low = std::min<int>(dx_low, h); dx_high = std::max<int>(dx_high, h); }
    for (int c = 1; c <= 320; ++c) {
      const int v = warp.warp_dy_table[static_cast<std::size_t>(c)];
      EXPECT_EQ(v % 320, 0);
      dy_low = std::min(dy_low, v);
      dy_high = std::max(dy_high, v);
    }
    EXPECT_EQ(warp.warp_dy_table[0], 0);  // there is no entry 0
  }
  EXPECT_EQ(dx_low, -64);  // sine[i + p] = sine[i] = -32 at p = 0
  EXPECT_EQ(dx_high, 64);
  EXPECT_GE(dy_low, -20480);
  EXPECT_LE(dy_high, 20480);
}

// Uniform tables put the same displacement under every pixel, so one pixel's
// true sum t can be set exactly.
TEST(WarpFrame, SumWrapsAsA16BitWordLessOneSubtractionOf64000) {
  struct Case { int x, y, v, h, g; std::uint16_t from; };
  const Case cases[] = {
      {0, 20, 0, 0, 0, 6400},            // t = 6,400: inside the picture
      {0, 20, -6400, 0, 0, 0},           // t = 0
      {319, 179, 6000, 0, 401, 64000},   // t = 64,000: not reduced, the byte after the picture
      {319, 179, 6000, 0, 402, 1},       // t = 64,001 -> 1
      {319, 179, 7936, 0, 0, 1535},      // t = 65,535 -> 1,535
      {319, 179, 7936, 1, 0, 0},         // t = 65,536 -> 0
      {319, 179, 20480, 64, 64, 12671},  // t = 78,207, the largest sum -> 12,671
      {0, 20, -6400, -1, 0, 1535},       // t = -1 -> 65,535 -> 1,535
      {0, 20, -6400, -1, -1534, 1},      // t = -1,535 -> 1
      {0, 20, -6400, -1, -1535, 64000},  // t = -1,536 -> 64,000
      {0, 20, -7936, 0, -1, 63999},      // t = -1,537 -> 63,999
      {0, 20, -20480, -64, -64, 51328},  // t = -14,208, the smallest sum -> 51,328
  };
  for (const Case& c : cases) {
    auto source = std::make_unique<ImagePage>();
    auto destination = std::make_unique<ImagePage>();
    (*source)[c.from] = 0xAB;
    WarpState warp;
    warp.warp_dx_table.fill(static_cast<std::int16_t>(c.h));
    warp.warp_dy_table.fill(static_cast<std::int16_t>(c.v));
    warp.warp_shift = static_cast<std::int16_t>(c.g);
    warp_frame(*source, *destination, warp);
    EXPECT_EQ((*destination)[static_cast<std::uint16_t>(320 * c.y + c.x)], 0xAB)
        << "(" << c.x << ", " << c.y << ") V=" << c.v << " H=" << c.h << " G=" << c.g << " should read " << c.from;
  }
}

TEST(WarpFrame, WritesRows20To179Only) {
  HeadlessDisplay display;
  auto show = show_with_sine(display);
  build_warp_tables(show->work.warp, show->work.tables.sine_table);
  auto source = std::make_unique<ImagePage>();
  for (int i = 0; i < page_size; ++i) source->bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + i % 251);
  auto destination = std::make_unique<ImagePage>();
  destination->bytes.fill(0);
  warp_frame(*source, *destination, show->work.warp);
  for (int i = 0; i < page_size; ++i) {
    const bool inside = i >= 6400 && i < 57600;
    // Every source byte is nonzero, so every byte written is too.
    if (inside) ASSERT_NE(destination->bytes[static_cast<std::size_t>(i)], 0) << i;
    else ASSERT_EQ(destination->bytes[static_cast<std::size_t>(i)], 0) << i;
  }
}

// The frame against the rule pixel by pixel: the tables of all 600 calls of
// the timeline, then tables and shifts of any 16-bit values, whose sums wrap
// and reach every position of the page.
TEST(WarpFrame, MatchesThePixelRuleOverTheTimelineAndAnyTables) {
  HeadlessDisplay display;
  auto show = show_with_sine(display);
  std::mt19937 random(23);
  auto source = std::make_unique<ImagePage>();
  for (auto& b : source->bytes) b = static_cast<std::uint8_t>(random());
  auto destination = std::make_unique<ImagePage>();
  auto expected = std::make_unique<ImagePage>();
  for (int call = 0; call < 600; ++call) {
    build_warp_tables(show->work.warp, show->work.tables.sine_table);
    const auto fill = static_cast<std::uint8_t>(call);
    destination->bytes.fill(fill);
    expected->bytes.fill(fill);
    warp_frame(*source, *destination, show->work.warp);
    reference::warp_frame(*source, *expected, show->work.warp);
    ASSERT_EQ(std::memcmp(destination->data(), expected->data(), page_size), 0) << "call " << call;
  }
  for (int trial = 0; trial < 200; ++trial) {
    WarpState warp;
    const int spread = trial % 4 == 0 ? 65536 : 1 << (trial % 16);
    auto value = [&] { return static_cast<std::int16_t>(static_cast<int>(random() % spread) - spread / 2); };
    for (auto& h : warp.warp_dx_table) h = value();
    for (auto& v : warp.warp_dy_table) v = value();
    warp.warp_shift = value();
    warp_frame(*source, *destination, warp);
    reference::warp_frame(*source, *expected, warp);
    ASSERT_EQ(std::memcmp(destination->data(), expected->data(), page_size), 0) << "trial " << trial;
  }
}

}  // namespace
}  // namespace retrace
