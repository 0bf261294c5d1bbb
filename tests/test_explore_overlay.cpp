/*
 * Draws the explorer's overlays into RGBA images without a window and reads pixels back, and
 * checks the text helpers by the strings they return. The inspector test takes its sample points
 * from inspector_layout, so the drawing and the layout must agree. The timeline test makes a round
 * trip: it draws the knob for a period, finds it in the pixels, and asks timeline_period_at which
 * period a click there gives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/explore_overlay.h"
#include "platform/colours.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

// Rows follow one another without padding, four bytes to a pixel, so x and y must lie inside the
// image.
std::array<std::uint8_t, 4> pixel(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Entry e of the test colour table: levels that differ in every channel.
std::array<std::uint8_t, 4> colour_of(const PeriodPicture& picture, int e) {
  return {level_to_8bit(picture.dac[3 * e]), level_to_8bit(picture.dac[3 * e + 1]),
          level_to_8bit(picture.dac[3 * e + 2]), 255};
}

// The inspector shows every swatch in its entry's colour, and each page in
// its view, every block of the page in its place and colour.
TEST(ExploreOverlay, TheInspectorShowsTheColourTableAndThePagesWhereItsLayoutSays) {
  PeriodPicture picture;
  for (int e = 0; e < 256; ++e) {
    // The masks keep levels within 0 to 63: entry 5 gets 5, 35 and 58. The levels repeat after 64
    // entries, so the 64 blocks of one page all differ in colour.
    picture.dac[3 * e] = static_cast<std::uint8_t>(e & 63);
    picture.dac[3 * e + 1] = static_cast<std::uint8_t>((e * 7) & 63);
    picture.dac[3 * e + 2] = static_cast<std::uint8_t>((63 - e) & 63);
  }
  auto pages = std::make_unique<PeriodPages>();
  pages->roles = {Page::b, Page::a, Page::c};  // draw b, map a, show c
  // Blocks of 40 x 25 picture pixels, or 32 x 32 map entries, each its own
  // index: block (i, j) of page p holds 64 p + 8 j + i.
  for (int p = 0; p < page_count; ++p) {
    const bool picture_view = p == 1 || p == 2;
    for (int pos = 0; pos < page_size; ++pos) {
      const int u = picture_view ? pos % 320 : pos % 256, v = picture_view ? pos / 320 : pos / 256;
      const int i = picture_view ? u / 40 : u / 32, j = picture_view ? v / 25 : v / 32;
      // A page is longer than its 320 x 200 picture. Byte 64000 is picture row 200, where j would
      // be 8; the mask wraps it to 0 so that the index stays within the page's own 64 values.
      pages->pages[static_cast<std::size_t>(p)].bytes[static_cast<std::size_t>(pos)] =
          static_cast<std::uint8_t>(64 * p + 8 * (j & 7) + i);
    }
  }
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1920, 1080}, std::pair{640, 480}}) {
    RgbaImage out;
    draw_inspector(out, width, height, picture, *pages, InspectorView{}, "header");
    ASSERT_EQ(out.width, width);
    const InspectorLayout layout = inspector_layout(width, height, pages->roles);
    for (int e = 0; e < 256; ++e) {
      // Sixteen swatches to a row, sampled at the cell's centre, away from its edges: entry 37 is
      // column 5, row 2.
      const int x = layout.palette_x + (e % 16) * layout.cell + layout.cell / 2;
      const int y = layout.palette_y + (e / 16) * layout.cell + layout.cell / 2;
      ASSERT_EQ(pixel(out, x, y), colour_of(picture, e)) << width << "x" << height << " swatch " << e;
    }
    for (int p = 0; p < page_count; ++p) {
      const InspectorLayout::Tile& t = layout.pages[static_cast<std::size_t>(p)];
      EXPECT_EQ(t.picture_view, p == 1 || p == 2) << "page " << p;
      // Picture views keep the screen's 4:3 shape, maps are square.
      EXPECT_NEAR(double(t.w) / t.h, t.picture_view ? 4.0 / 3.0 : 1.0, 0.02) << "page " << p;
      const int blocks_across = 8, blocks_down = 8;
      for (int j = 0; j < blocks_down; ++j) {
        for (int i = 0; i < blocks_across; ++i) {
          // The centre of block i is an odd number of sixteenths across the tile: w/16 for block
          // 0, 15w/16 for block 7. Multiplying before dividing keeps the rounding loss under one
          // pixel.
          const int x = t.x + (2 * i + 1) * t.w / (2 * blocks_across);
          const int y = t.y + (2 * j + 1) * t.h / (2 * blocks_down);
          ASSERT_EQ(pixel(out, x, y), colour_of(picture, 64 * p + 8 * j + i))
              << width << "x" << height << " page " << p << " block " << i << "," << j;
        }
      }
    }
  }
}

TEST(ExploreOverlay, TheTimelineKnobSitsAtThePeriodAClickThereSeeksTo) {
  for (int width : {320, 960, 1920, 3840}) {
    const int scale = overlay_scale(width * 3 / 4);
    EXPECT_EQ(timeline_period_at(0, width, scale, show_last_period), 0u);
    EXPECT_EQ(timeline_period_at(width - 1, width, scale, show_last_period), show_last_period);
    const TimelineBar bar = timeline_bar(width, scale);
    // The periods that one pixel column of the track stands for, rounded up, are the tolerance: a
    // click cannot tell apart periods that share a column. With 5955 periods on 900 columns it
    // would be 7.
    const std::uint32_t per_column = show_last_period / std::uint32_t(width - 2 * bar.margin) + 1;
    for (std::uint32_t period : {0u, 1u, 2997u, 4243u, show_last_period}) {
      RgbaImage out;
      draw_timeline(out, width, scale, period, show_last_period);
      // The knob: the white columns through the track's middle row.
      const int y = 12 * scale + 2 * scale;
      // Both stay -1 if no white pixel is found, which the assertion below catches before the
      // midpoint is used as a click.
      int first = -1, last = -1;
      for (int x = 0; x < width; ++x)
        if (pixel(out, x, y) == std::array<std::uint8_t, 4>{255, 255, 255, 255}) {
          if (first < 0) first = x;
          last = x;
        }
      ASSERT_GE(first, 0) << width << " " << period;
      const std::uint32_t at = timeline_period_at((first + last) / 2, width, scale, show_last_period);
      // The periods are unsigned, so the smaller is taken from the larger; the other way round
      // would wrap to a huge number.
      EXPECT_LE(at > period ? at - period : period - at, per_column) << width << " " << period;
    }
  }
}

TEST(ExploreOverlay, TheInformationNamesPeriodTimeFrameSectionAndSpeed) {
  // The times follow from 70 periods a second: 2997 / 70 is 42.81 s and 5955 / 70 is 85.07 s, or
  // 1:25.07. A speed of -1 reads as 1/2x.
  const std::vector<std::string> lines = info_text({2997, show_last_period, 562, -1, true});
  const std::string all = lines[0] + "|" + lines[1] + "|" + lines[2] + "|" + lines[3] + "|" + lines[4];
  for (const char* part : {"2997 / 5955", "0:42.81 / 1:25.07", "562", "sine warp", "1/2x", "paused"})
    EXPECT_NE(all.find(part), std::string::npos) << part << " in " << all;
  const std::string boot = info_text({100, show_last_period, 0, 0, false})[2];
  EXPECT_NE(boot.find("boot"), std::string::npos) << boot;
  EXPECT_NE(info_text({4300, show_last_period, 1865, 0, false})[3].find("turned solid in relief"), std::string::npos);
}

TEST(ExploreOverlay, WrapKeepsWordsWholeAndLinesShort) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"entry 254: levels 63 63 63", 12, {"entry 254:", "levels 63 63", "63"}},
      {"short", 10, {"short"}},
      {"averyveryverylongword and more", 8, {"averyveryverylongword", "and more"}},
  };
  // The limit is inclusive: "levels 63 63" fills its 12 columns exactly. A word longer than the
  // limit gets a line to itself, uncut, and empty text gives no lines at all.
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text, c.columns), c.lines) << c.text;
}

}  // namespace
}  // namespace retrace
