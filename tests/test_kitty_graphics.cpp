// The kitty protocol's pictures as sent: the exact pixels, 24-bit RGB,
// deflated, in base64 chunks as the protocol cuts them, placed at their own
// size without moving the cursor and with no reply asked for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kitty_reader.h"
#include "terminal/kitty_graphics.h"

namespace retrace {
namespace {

struct EncodeCase {
  const char* name;
  int width, height;
  bool noise;  // random pixels, which deflate cannot shrink: many chunks
};

TEST(KittyEncoder, SendsTheExactPixelsInChunksAsTheProtocolCutsThem) {
  const EncodeCase cases[] = {
      {"one pixel", 1, 1, false},
      {"one colour, one chunk", 640, 480, false},
      {"noise, many chunks", 120, 90, true},
      {"noise, a last chunk of its own length", 97, 61, true},
  };
  for (const EncodeCase& c : cases) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.width * c.height * 3), 0x5a);
    std::mt19937 random(7);
    if (c.noise) {
      for (auto& b : rgb) b = static_cast<std::uint8_t>(random());
    }
    KittyEncoder encoder;
    std::string out;
    encoder.append_picture(rgb.data(), c.width, c.height, out);
    const std::vector<testing::KittyCommand> commands = testing::kitty_commands(out);
    ASSERT_FALSE(commands.empty()) << c.name;
    EXPECT_EQ(commands.front().at, 0u) << c.name << ": nothing before the picture";
    const testing::KittyPicture picture = testing::kitty_picture(commands, 0, rgb.size());
    EXPECT_EQ(picture.chunks, commands.size()) << c.name;
    if (c.noise) {
      EXPECT_GT(picture.chunks, 5u) << c.name;
    }
    // Transmitted and placed (a=T), RGB (f=24), deflated (o=z), at its own
    // size: no c or r, which would scale it to cells; the cursor stays.
    EXPECT_EQ(picture.keys, (std::map<std::string, std::string>{{"a", "T"},
                                                                 {"f", "24"},
                                                                 {"o", "z"},
                                                                 {"s", std::to_string(c.width)},
                                                                 {"v", std::to_string(c.height)},
                                                                 {"C", "1"},
                                                                 {"q", "2"},
                                                                 {"m", picture.chunks > 1 ? "1" : "0"}}))
        << c.name;
    EXPECT_EQ(picture.pixels, rgb) << c.name;
  }
}

}  // namespace
}  // namespace retrace
