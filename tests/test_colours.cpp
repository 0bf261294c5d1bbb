#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/colours.h"

namespace retrace {
namespace {

// Every output's channel order from one routine: each channel lands at its
// own offset, the levels are widened from 6 bits (only the low 6 count, as in
// the DAC), and alpha is opaque where the layout has one.
TEST(Colours, EachLayoutPutsEveryChannelAtItsOffset) {
  struct Case {
    const char* name;
    ColourLayout layout;
    std::vector<std::uint8_t> entry_9, entry_255;
  };
  // Entry 9: red 1, green 32, blue 64 + 63 (acts as 63). Entry 255: red 62, green 16, blue 0.
  const Case cases[] = {
      {"bgra", bgra_layout, {255, 130, 4, 255}, {0, 65, 251, 255}},
      {"rgba", rgba_layout, {4, 130, 255, 255}, {251, 65, 0, 255}},
      {"rgb", rgb_layout, {4, 130, 255}, {251, 65, 0}},
  };
  std::array<std::uint8_t, 768> dac{};
  dac[27] = 1, dac[28] = 32, dac[29] = 64 + 63;
  dac[765] = 62, dac[766] = 16, dac[767] = 0;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(256u * c.layout.size + 1, 0xAA);  // one guard byte past the end
    convert_colour_table(dac.data(), c.layout, out.data());
    const std::size_t n = c.layout.size;
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 9 * n, out.begin() + 10 * n), c.entry_9) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 255 * n, out.begin() + 256 * n), c.entry_255) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3), std::vector<std::uint8_t>(3, 0)) << c.name;
    EXPECT_EQ(out.back(), 0xAA) << c.name << ": wrote past the table";
  }
}

}  // namespace
}  // namespace retrace
