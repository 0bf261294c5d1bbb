// The sixel and kitty drawers: the picture they send is the exact one,
// enlarged by the largest whole number that fits above the bottom line;
// what the screen shows already is not sent again; where the cell size is
// unknown or not even the picture's own size fits, the blocks draw instead.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "kitty_reader.h"
#include "terminal/picture_drawer.h"

namespace retrace {
namespace {

struct TestPicture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000);
  std::array<std::uint8_t, 768> palette{};
  TestPicture() {
    std::mt19937 random(5);
    for (auto& level : palette) level = static_cast<std::uint8_t>(random());
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(x * 7 + y * 3);
  }
};

TEST(KittyDrawer, SendsTheExactPictureAtTheLargestWholeScale) {
  TestPicture picture;
  auto drawer = make_graphics_drawer(TermDrawing::kitty);
  ASSERT_TRUE(drawer);
  // 100x40 cells of 9x18 pixels: 900 x 702 above the bottom line, room for
  // twice the picture (640x480), which covers 72 x 27 cells (the last ones
  // in part: the picture is sent at its own size, not stretched to them).
  drawer->set_area({100, 40, 9, 18});
  for (int round = 0; round < 2; ++round) {
    std::string out;
    drawer->draw(picture.pixels.data(), picture.palette.data(), out);
    const std::vector<testing::KittyCommand> commands = testing::kitty_commands(out);
    // The picture before is deleted, pixels and all; then, at the middle of
    // the screen's width with its top at row 6 of the 39 above the bottom
    // line, the new one.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0].keys, (std::map<std::string, std::string>{{"a", "d"}, {"d", "A"}, {"q", "2"}}));
    EXPECT_EQ(out.compare(commands[1].at - 7, 7, "\x1b[7;15H"), 0) << "placed at row 7, column 15";
    const testing::KittyPicture k = testing::kitty_picture(commands, 1, 640 * 480 * 3);
    EXPECT_EQ(k.keys.at("s"), "640");
    EXPECT_EQ(k.keys.at("v"), "480");
    EXPECT_EQ(k.keys.at("f"), "24");
    ASSERT_EQ(k.pixels.size(), 640u * 480 * 3);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // Columns twice; rows 480 for 200, each the picture row under its centre.
        const int index = picture.pixels[static_cast<std::size_t>((2 * y + 1) * 200 / 960 * 320 + x / 2)];
        const std::uint8_t* got = k.pixels.data() + (static_cast<std::size_t>(y) * 640 + x) * 3;
        for (int c = 0; c < 3; ++c) wrong += got[c] != picture.palette[static_cast<std::size_t>(index * 3 + c)];
      }
    EXPECT_EQ(wrong, 0) << "round " << round;
    // The same picture again: nothing to send.
    out.clear();
    drawer->draw(picture.pixels.data(), picture.palette.data(), out);
    EXPECT_EQ(out, "");
    // One pixel changed: the picture is sent whole again.
    picture.pixels[12345] ^= 0x0f;
  }
}

TEST(SixelDrawer, SendsOnlyTheCellRowsThatChanged) {
  TestPicture picture;
  auto drawer = make_graphics_drawer(TermDrawing::sixel);
  ASSERT_TRUE(drawer);
  // 80x30 cells of 10x20: 800 x 580 above the bottom line, room for twice
  // the picture: 640x480 at cell (8, 2), 24 cell rows of it.
  drawer->set_area({80, 30, 10, 20});
  std::string whole;
  drawer->draw(picture.pixels.data(), picture.palette.data(), whole);
  ASSERT_NE(whole.find("\x1b[3;9H\x1bP"), std::string::npos) << "a sixel picture at the picture's corner";
  EXPECT_NE(whole.find("\"1;1;640;480"), std::string::npos) << "640x480 pixels";
  std::string again;
  drawer->draw(picture.pixels.data(), picture.palette.data(), again);
  EXPECT_EQ(again, "");
  // Picture row 100 becomes enlarged rows 240-241: cell row 12 of the
  // picture (pixels 240-259), the screen's row 14.
  for (int x = 0; x < 320; ++x) picture.pixels[static_cast<std::size_t>(100 * 320 + x)] ^= 0x55;
  std::string band;
  drawer->draw(picture.pixels.data(), picture.palette.data(), band);
  EXPECT_EQ(band.find("\x1b[48;2"), std::string::npos) << "the border stays";
  EXPECT_EQ(band.rfind("\x1b[15;9H\x1bP", 0), 0u) << "one band from the changed cell row";
  EXPECT_NE(band.find("\"1;1;640;20"), std::string::npos) << "one cell row tall";
  EXPECT_LT(band.size() * 10, whole.size());
}

TEST(GraphicsDrawer, DrawsBlocksWhereTheCellSizeIsUnknownOrThePictureDoesNotFitAndSaysSo) {
  const TestPicture picture;
  struct Case {
    DrawArea area;
    const char* reason;  // a word of the reason given, or null where the drawer draws itself
  };
  // 30x10 cells of 8x16: 240 x 144 pixels above the bottom line, short of
  // 320x240; 41x16 of 8x16: 328 x 240, the picture's own size.
  const Case cases[] = {{{80, 24, 0, 0}, "cell size"}, {{30, 10, 8, 16}, "room"}, {{41, 16, 8, 16}, nullptr}};
  for (TermDrawing drawing : {TermDrawing::sixel, TermDrawing::kitty}) {
    for (const Case& c : cases) {
      auto drawer = make_graphics_drawer(drawing);
      drawer->set_area(c.area);
      std::string out;
      drawer->draw(picture.pixels.data(), picture.palette.data(), out);
      const std::string name = std::string(drawing_name(drawing)) + " at " + std::to_string(c.area.cols) + "x" +
                               std::to_string(c.area.rows);
      const bool blocks = c.reason != nullptr;
      EXPECT_EQ(out.find(upper_half_block) != std::string::npos, blocks) << name;
      EXPECT_EQ(out.find(drawing == TermDrawing::sixel ? "\x1bP" : "\x1b_G") == std::string::npos, blocks) << name;
      EXPECT_EQ(drawer->drawn_with(), blocks ? TermDrawing::blocks : drawing) << name;
      const char* reason = drawer->fallback_reason();
      if (blocks) {
        ASSERT_NE(reason, nullptr) << name;
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << name << ": " << reason;
      } else {
        EXPECT_EQ(reason, nullptr) << name;
      }
    }
  }
}

}  // namespace
}  // namespace retrace
