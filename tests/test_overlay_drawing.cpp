/*
 * Draws the player's overlays into memory and checks the pixels against the layout that placed
 * them. In the drawing tests a PlayerState becomes content through overlay_content,
 * layout_overlays places that in a view, and draw_overlays fills a list of pieces, each an RGBA
 * image with its box. Sample points are worked out from the same layout, so one test can run at
 * several view sizes without stored images. The last test draws nothing and reads the text of
 * info_lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/layout.h"
#include "player/overlay_drawing.h"
#include "platform/colours.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, int x, int y) {
  // Rows are packed, four bytes a pixel, with no bounds check: x and y must lie inside the image.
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
TEST(OverlayDrawing, TheInspectorShowsTheColourTableAndThePagesWhereItsLayoutSays) {
  PeriodPicture picture;
  for (int e = 0; e < 256; ++e) {
    // The masks keep each level in 0..63. Entry 10 gets 10, 70 & 63 = 6 and 53, so neighbouring
    // swatches differ and a shift by one cell shows.
    picture.dac[3 * e] = static_cast<std::uint8_t>(e & 63);
    picture.dac[3 * e + 1] = static_cast<std::uint8_t>((e * 7) & 63);
    picture.dac[3 * e + 2] = static_cast<std::uint8_t>((63 - e) & 63);
  }
  auto pages = std::make_unique<PeriodPages>();
  pages->roles = {Page::b, Page::a, Page::c};  // draw b, map a, show c
  // Blocks of 40 x 25 picture pixels, or 32 x 32 map entries, each its own
  // index: block (i, j) of page p holds 64 p + 8 j + i.
  for (int p = 0; p < page_count; ++p) {
    // Goes with the roles set above and with the picture_view expectation below; change them
    // together.
    const bool picture_view = p == 1 || p == 2;
    for (int pos = 0; pos < page_size; ++pos) {
      // Picture pages have rows of 320 bytes, maps rows of 256. On page 1, pos 9650 is u = 50, v =
      // 30, so block (1, 1) and value 64 + 8 + 1 = 73. Picture rows from 200 on would give j = 8,
      // which the mask wraps to keep the value within the page's 64.
      const int u = picture_view ? pos % 320 : pos % 256, v = picture_view ? pos / 320 : pos / 256;
      const int i = picture_view ? u / 40 : u / 32, j = picture_view ? v / 25 : v / 32;
      pages->pages[static_cast<std::size_t>(p)].bytes[static_cast<std::size_t>(pos)] =
          static_cast<std::uint8_t>(64 * p + 8 * (j & 7) + i);
    }
  }
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1920, 1080}, std::pair{640, 480}, std::pair{480, 800}}) {
    PlayerState state;
    state.inspector = true;
    state.last_period = show_last_period;
    const PlayerView view{width, height, text_unit(width, height)};
    const OverlayLayout overlays = layout_overlays(view, overlay_content(state, 0, pages->roles));
    std::vector<OverlayPiece> pieces;
    draw_overlays(overlays, state, picture, pages.get(), pieces);
    ASSERT_FALSE(pieces.empty());
    const RgbaImage& out = pieces.front().image;  // the inspector, the whole view
    ASSERT_EQ(out.width, width);
    ASSERT_EQ(out.height, height);
    const InspectorLayout& layout = overlays.inspector;
    for (int e = 0; e < 256; ++e) {
      // Sixteen swatches a row, each sampled mid-cell, away from its edges: entry 37 is column 5,
      // row 2.
      const int x = layout.palette.x + (e % 16) * layout.cell + layout.cell / 2;
      const int y = layout.palette.y + (e / 16) * layout.cell + layout.cell / 2;
      ASSERT_EQ(pixel(out, x, y), colour_of(picture, e)) << width << "x" << height << " swatch " << e;
    }
    for (int p = 0; p < page_count; ++p) {
      const InspectorTile& tile = layout.pages[static_cast<std::size_t>(p)];
      const Box& t = tile.picture;
      EXPECT_EQ(tile.picture_view, p == 1 || p == 2) << "page " << p;
      // Picture views keep the screen's 4:3 shape, maps are square.
      EXPECT_NEAR(double(t.w) / t.h, tile.picture_view ? 4.0 / 3.0 : 1.0, 0.02) << "page " << p;
      const int blocks_across = 8, blocks_down = 8;
      for (int j = 0; j < blocks_down; ++j) {
        for (int i = 0; i < blocks_across; ++i) {
          // The middle of block i, multiplied before dividing to keep precision: in a tile 320
          // wide, block 0 is sampled at 20 and block 7 at 300.
          const int x = t.x + (2 * i + 1) * t.w / (2 * blocks_across);
          const int y = t.y + (2 * j + 1) * t.h / (2 * blocks_down);
          ASSERT_EQ(pixel(out, x, y), colour_of(picture, 64 * p + 8 * j + i))
              << width << "x" << height << " page " << p << " block " << i << "," << j;
        }
      }
    }
  }
}

TEST(OverlayDrawing, TheTimelineKnobSitsAtThePeriodAClickThereSeeksTo) {
  for (int width : {160, 320, 960, 1920, 3840}) {
    const PlayerView view{width, width * 3 / 4, text_unit(width, width * 3 / 4)};
    const Box track = timeline_track(timeline_bar_box(view, false), view.unit);
    // The view's outermost columns must reach the first and last period, wherever the track itself
    // begins and ends.
    EXPECT_EQ(track_period_at(0, track, show_last_period), 0u);
    EXPECT_EQ(track_period_at(width - 1, track, show_last_period), show_last_period);
    // Periods that one track column covers, rounded up, the closest a whole column can come: with
    // 5955 periods on 600 columns, 9 + 1 = 10.
    const std::uint32_t per_column = show_last_period / std::uint32_t(track.w) + 1;
    for (std::uint32_t period : {0u, 1u, 2997u, 4243u, show_last_period}) {
      PlayerState state;
      state.period = period;
      state.last_period = show_last_period;
      state.bar = true;
      const OverlayLayout layout = layout_overlays(view, overlay_content(state, 0, {}));
      std::vector<OverlayPiece> pieces;
      PeriodPicture picture;
      draw_overlays(layout, state, picture, nullptr, pieces);
      ASSERT_EQ(pieces.size(), 1u);
      const RgbaImage& out = pieces[0].image;
      ASSERT_EQ(pieces[0].box.y + out.height, view.height) << "along the bottom";
      // The knob: the white columns through the track's middle row.
      const int y = track.y - pieces[0].box.y + track.h / 2;
      int first = -1, last = -1;
      for (int x = 0; x < width; ++x)
        if (pixel(out, x, y) == std::array<std::uint8_t, 4>{255, 255, 255, 255}) {
          if (first < 0) first = x;
          last = x;
        }
      // Without a white column first stays -1, and the midpoint below would mean nothing.
      ASSERT_GE(first, 0) << width << " " << period;
      const std::uint32_t at = track_period_at((first + last) / 2, track, show_last_period);
      // The periods are unsigned, so the smaller is taken from the larger to avoid wrapping.
      EXPECT_LE(at > period ? at - period : period - at, per_column) << width << " " << period;
    }
  }
}

// Every text box is opaque: nothing of the picture shows through the text.
TEST(OverlayDrawing, TextBoxesAreOpaque) {
  PlayerState state;
  state.period = 2997;
  state.last_period = show_last_period;
  state.info = true;
  state.paused_mark = true;
  state.messages = {"saved retrace-2997.png"};
  state.bar = true;
  const PlayerView view{1280, 960, text_unit(1280, 960)};
  const OverlayLayout layout = layout_overlays(view, overlay_content(state, 562, {}));
  std::vector<OverlayPiece> pieces;
  PeriodPicture picture;
  draw_overlays(layout, state, picture, nullptr, pieces);
  ASSERT_EQ(pieces.size(), 4u);  // info, paused mark, message, bar
  for (const OverlayPiece& piece : pieces) {
    // Four bytes for each pixel of the box, so stepping by 4 from byte 3 visits every alpha value.
    ASSERT_EQ(piece.image.rgba.size(), std::size_t(piece.box.w) * std::size_t(piece.box.h) * 4);
    for (std::size_t i = 3; i < piece.image.rgba.size(); i += 4) ASSERT_EQ(piece.image.rgba[i], 255);
  }
}

TEST(OverlayDrawing, TheInformationNamesPeriodTimeFrameSectionAndSpeed) {
  PlayerState state;
  state.period = 2997;
  state.last_period = show_last_period;
  state.speed = -1;
  state.paused = true;
  const std::vector<std::string> lines = info_lines(state, 562);
  // The separator keeps a part from matching across two lines. The expected times are periods at
  // 70 a second: 2997 / 70 = 42.81 and 5955 / 70 = 85.07, shown as 1:25.07.
  const std::string all = lines[0] + "|" + lines[1] + "|" + lines[2] + "|" + lines[3] + "|" + lines[4];
  for (const char* part : {"2997 / 5955", "0:42.81 / 1:25.07", "562", "sine warp", "1/2x", "paused"})
    EXPECT_NE(all.find(part), std::string::npos) << part << " in " << all;
  state.period = 100;
  // From here the line's index matters too: "boot" must be on the third line, the section's name
  // on the fourth.
  EXPECT_NE(info_lines(state, 0)[2].find("boot"), std::string::npos);
  state.period = 4300;
  EXPECT_NE(info_lines(state, 1865)[3].find("turned solid in relief"), std::string::npos);
}

}  // namespace
}  // namespace retrace
