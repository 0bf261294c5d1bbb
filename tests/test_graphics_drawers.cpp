// The sixel and kitty drawers: the picture they send is the exact one,
// enlarged by the largest whole number that fits above the bottom line;
// what the screen shows already is not sent again; where the cell size is
// unknown or not even the picture's own size fits, the blocks draw instead.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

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

std::vector<std::uint8_t> base64_decode(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (c == '=') break;  // the end, padded
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// The kitty protocol's picture in `out`: its keys (s, v, f) and the pixels of
// all its chunks.
struct KittyPicture {
  int width = 0, height = 0, format = 0, cols = 0, rows = 0;
  std::vector<std::uint8_t> pixels;
};
KittyPicture read_kitty(const std::string& out) {
  KittyPicture k;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 3)) {
    const std::size_t end = out.find("\x1b\\", at);
    const std::string body = out.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    const std::string keys = body.substr(0, semicolon);
    for (std::size_t p = 0; p < keys.size();) {
      const std::size_t comma = std::min(keys.find(',', p), keys.size());
      const std::string pair = keys.substr(p, comma - p);
      const int value = std::atoi(pair.c_str() + 2);
      if (pair[0] == 's') k.width = value;
      if (pair[0] == 'v') k.height = value;
      if (pair[0] == 'f') k.format = value;
      if (pair[0] == 'c') k.cols = value;
      if (pair[0] == 'r') k.rows = value;
      p = comma + 1;
    }
    // Each chunk decodes on its own (chafa pads every chunk).
    if (semicolon != std::string::npos) {
      const std::vector<std::uint8_t> bytes = base64_decode(body.substr(semicolon + 1));
      k.pixels.insert(k.pixels.end(), bytes.begin(), bytes.end());
    }
  }
  return k;
}

TEST(KittyDrawer, SendsTheExactPictureAtTheLargestWholeScaleOnWholeCells) {
  const TestPicture picture;
  auto drawer = make_graphics_drawer(TermDrawing::kitty);
  ASSERT_TRUE(drawer);
  // 100x40 cells of 9x18 pixels: 900 x 702 above the bottom line, room for
  // twice the picture (640x480); that covers 72 x 27 cells, 648 x 486 pixels,
  // the rest colour 0.
  drawer->set_area({100, 40, 9, 18});
  std::string out;
  drawer->draw(picture.pixels.data(), picture.palette.data(), out);
  const KittyPicture k = read_kitty(out);
  ASSERT_EQ(k.width, 648);
  ASSERT_EQ(k.height, 486);
  EXPECT_EQ(k.cols, 72);
  EXPECT_EQ(k.rows, 27);
  const int bytes = k.format == 24 ? 3 : 4;
  ASSERT_TRUE(k.format == 24 || k.format == 32) << k.format;
  ASSERT_EQ(k.pixels.size(), static_cast<std::size_t>(648 * 486 * bytes));
  int wrong = 0;
  for (int y = 0; y < 486; ++y)
    for (int x = 0; x < 648; ++x) {
      // Columns twice; rows 480 for 200, each the picture row under its centre.
      const int index = x < 640 && y < 480 ? picture.pixels[static_cast<std::size_t>((2 * y + 1) * 200 / 960 * 320 + x / 2)] : 0;
      const std::uint8_t* got = k.pixels.data() + (static_cast<std::size_t>(y) * 648 + x) * bytes;
      for (int c = 0; c < 3; ++c) wrong += got[c] != picture.palette[static_cast<std::size_t>(index * 3 + c)];
    }
  EXPECT_EQ(wrong, 0);
  // At the middle of the screen's width, the picture's top at row 6 of the
  // 39 above the bottom line.
  EXPECT_NE(out.find("\x1b[7;15H\x1b_G"), std::string::npos);
  // The same picture again: nothing to send.
  out.clear();
  drawer->draw(picture.pixels.data(), picture.palette.data(), out);
  EXPECT_EQ(out, "");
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

TEST(GraphicsDrawer, DrawsBlocksWhereTheCellSizeIsUnknownOrThePictureDoesNotFit) {
  const TestPicture picture;
  for (TermDrawing drawing : {TermDrawing::sixel, TermDrawing::kitty}) {
    for (const DrawArea& area : {DrawArea{80, 24, 0, 0}, DrawArea{30, 10, 8, 16}}) {
      auto drawer = make_graphics_drawer(drawing);
      drawer->set_area(area);
      std::string out;
      drawer->draw(picture.pixels.data(), picture.palette.data(), out);
      EXPECT_NE(out.find(upper_half_block), std::string::npos) << drawing_name(drawing) << " " << area.cols;
      EXPECT_EQ(out.find("\x1bP"), std::string::npos);
      EXPECT_EQ(out.find("\x1b_G"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace retrace
