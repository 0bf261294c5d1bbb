/*
 * Checks pictures written as PNG files by reading them back and comparing size, indices, palette
 * and pixel shape. The palette and enlargement functions get made-up input, the sequence writer
 * gets synthetic periods with known pixels and colours, and screenshots come from running the
 * program and are compared with the raw record of the same period. A picture keeps its 4:3 shape
 * in one of two ways: by a 5:6 pixel ratio noted in the file, or by repeating rows until the
 * pixels are square.
 */
#include <gtest/gtest.h>

#include "capture/palette.h"
#include "capture/png_sequence_writer.h"
#include "test_capture_support.h"
#include "test_capture_synthetic.h"
#include "test_png_reader.h"

namespace retrace {
namespace {

using testing::read_png;
using testing::TempDir;

// The result is the level shifted left by 2 with its own top two bits put in below: 62 gives 248 +
// 3 = 251 and 16 gives 64 + 1 = 65. That way 63 reaches 255, where a plain times 4 would stop at
// 252.
TEST(Palette, SixBitLevelsBecomeEightBitsByRepeatingTheTopBits) {
  struct Case {
    std::uint8_t level, eight_bits;
  };
  const Case cases[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {62, 251}, {63, 255}};
  for (const Case& c : cases) {
    std::uint8_t dac[768] = {};
    dac[3 * 9 + 1] = c.level;  // entry 9, green
    EXPECT_EQ(palette_8bit(dac)[3 * 9 + 1], c.eight_bits) << int(c.level);
  }
}

TEST(Palette, FourThreeEnlargementRepeatsColumnsEvenlyAndKeepsEveryRow) {
  std::vector<std::uint8_t> source(64000);
  for (int y = 0; y < 200; ++y) {
    // Values above 255 lose their high bit in the cast, so the check further down casts the same
    // way.
    for (int x = 0; x < 320; ++x) source[std::size_t(y) * 320 + std::size_t(x)] = std::uint8_t(x ^ y);
  }
  for (int scale : {1, 4, 5}) {
    const IndexedPicture big = enlarge_to_4_3(source.data(), scale);
    ASSERT_EQ(big.width, 320 * scale);
    ASSERT_EQ(big.height, 240 * scale);  // 4:3 with square pixels
    // Each output row is a whole source row, columns repeated `scale` times;
    // the source rows appear in order, each 6N/5 times rounded one way or the other.
    std::vector<int> repeats(200, 0);
    for (int y = 0; y < big.height; ++y) {
      const std::uint8_t* row = big.pixels.data() + std::size_t(y) * std::size_t(big.width);
      const int source_row = row[0];  // at x = 0 the index is the source row's number
      ASSERT_LT(source_row, 200);
      for (int x = 0; x < big.width; ++x) {
        ASSERT_EQ(row[x], std::uint8_t((x / scale) ^ source_row)) << "scale " << scale << " at " << x << "," << y;
      }
      ++repeats[std::size_t(source_row)];
    }
    for (int r = 0; r < 200; ++r) {
      // Going from 200 rows to 240 * scale gives 6 * scale / 5 copies of each. At scale 1 a row
      // may appear once or twice, at 4 four or five times, and at 5 exactly six times.
      EXPECT_GE(repeats[std::size_t(r)], 6 * scale / 5) << "row " << r;
      EXPECT_LE(repeats[std::size_t(r)], (6 * scale + 4) / 5) << "row " << r;
    }
  }
}

TEST(PngSequence, EachPeriodIsAnIndexedPngWithTheExactPaletteAndShape) {
  TempDir dir;
  PngSequenceWriter writer(dir.file("frame%04d.png"), 1);
  ASSERT_TRUE(writer.open());
  const testing::SyntheticPeriod periods[] = {testing::SyntheticPeriod(7), testing::SyntheticPeriod(8),
                                              testing::SyntheticPeriod(1234)};
  for (const auto& p : periods) ASSERT_TRUE(writer.write(p.image())) << writer.error();
  ASSERT_TRUE(writer.finish());
  // The number in a name is the period, not a running count, so 1234 comes straight after 8.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"frame0007.png", "frame0008.png", "frame1234.png"}));
  for (const auto& p : periods) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%04u.png", p.period);
    const auto png = read_png(dir.file(name));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 768u);
    EXPECT_EQ(png.indices, p.pixels);
    // A sample of every 97th pixel, followed from its index through the palette to the colour it
    // must show.
    for (std::size_t i = 0; i < 64000; i += 97) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(png.palette[3 * std::size_t(p.pixels[i]) + std::size_t(c)], p.level8(i, c));
    }
    // A pixel is 5 wide by 6 high: 6 per unit across, 5 down.
    ASSERT_TRUE(png.has_phys);
    // With this ratio 320 * 5 by 200 * 6 is 1600 by 1200, the 4:3 shape.
    EXPECT_EQ(png.per_unit_x, 6u);
    EXPECT_EQ(png.per_unit_y, 5u);
    // No physical unit: the two numbers give only the ratio.
    EXPECT_EQ(png.unit, PNG_RESOLUTION_UNKNOWN);
  }
}

TEST(PngSequence, ScaledFramesAreBlocksOfTheSourcePixels) {
  TempDir dir;
  PngSequenceWriter writer(dir.file("f%d.png"), 3);
  ASSERT_TRUE(writer.open());
  const testing::SyntheticPeriod p(5);
  ASSERT_TRUE(writer.write(p.image()));
  ASSERT_TRUE(writer.finish());
  const auto png = read_png(dir.file("f5.png"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 960u);
  ASSERT_EQ(png.height, 600u);
  for (std::uint32_t y = 0; y < 600; ++y) {
    for (std::uint32_t x = 0; x < 960; ++x) {
      // For example, output column 4, row 7 comes from source column 1, row 2.
      ASSERT_EQ(png.indices[y * 960 + x], p.pixels[(y / 3) * 320 + x / 3]) << x << "," << y;
    }
  }
  EXPECT_EQ(png.per_unit_x, 6u);  // still shown 4:3
  EXPECT_EQ(png.per_unit_y, 5u);
}

TEST(PngSequence, AFailedSequenceLeavesNoFiles) {
  TempDir dir;
  PngSequenceWriter writer(dir.file("f%03d.png"), 1);
  ASSERT_TRUE(writer.open());
  ASSERT_TRUE(writer.write(testing::SyntheticPeriod(1).image()));
  ASSERT_TRUE(writer.write(testing::SyntheticPeriod(2).image()));
  // The files are there once each write has returned, before any finish(), so discard() has real
  // files to delete.
  EXPECT_EQ(dir.names().size(), 2u);
  writer.discard();
  EXPECT_TRUE(dir.names().empty());
}

// The rendered show: a screenshot is the period's raw record, index for
// index and entry for entry.
TEST(Screenshot, EqualsThatPeriodOfTheRawStream) {
  TempDir dir;
  for (std::uint32_t period : {40u, 2436u}) {
    const testing::RawStream raw(dir, period, period);
    ASSERT_EQ(raw.size(), 1u);
    const std::string path = dir.file("shot.png");
    ASSERT_EQ(testing::run_retrace({"--screenshot", std::to_string(period), path}), 0);
    const auto png = read_png(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 320u);
    ASSERT_EQ(png.height, 200u);
    ASSERT_EQ(png.indices.size(), 64000u);
    const auto record = raw.period(period);
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), record.pixels)) << "period " << period;
    ASSERT_EQ(png.palette.size(), 768u);
    // The raw record has four bytes an entry with blue first, the PNG three with red first: for
    // entry 2, PNG bytes 6, 7, 8 are compared with record bytes 10, 9, 8.
    for (std::size_t e = 0; e < 256; ++e) {
      EXPECT_EQ(png.palette[3 * e + 0], record.palette[4 * e + 2]) << "red of " << e;
      EXPECT_EQ(png.palette[3 * e + 1], record.palette[4 * e + 1]) << "green of " << e;
      EXPECT_EQ(png.palette[3 * e + 2], record.palette[4 * e + 0]) << "blue of " << e;
    }
    EXPECT_TRUE(png.has_phys);
    EXPECT_EQ(png.per_unit_x * 5, png.per_unit_y * 6);  // pixel width:height = 5:6
    // Both periods use the same file name. Removing it also lets the last check show that nothing
    // else stayed in the directory.
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(Screenshot, ScaledIsTheFourThreePictureWithSquarePixels) {
  TempDir dir;
  const testing::RawStream raw(dir, 100, 100);
  ASSERT_EQ(raw.size(), 1u);
  const std::string path = dir.file("big.png");
  ASSERT_EQ(testing::run_retrace({"--screenshot", "100", path, "--scale", "5"}), 0);
  const auto png = read_png(path);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 1600u);
  ASSERT_EQ(png.height, 1200u);
  const auto record = raw.period(100);
  for (std::uint32_t y = 0; y < 1200; ++y) {
    for (std::uint32_t x = 0; x < 1600; ++x) {
      // At scale 5 a source pixel becomes 5 columns by 6 rows, so output column 7, row 13 is
      // source column 1, row 2.
      ASSERT_EQ(png.indices[y * 1600 + x], record.pixels[(y / 6) * 320 + x / 5]) << x << "," << y;
    }
  }
  EXPECT_EQ(png.per_unit_x, png.per_unit_y);
}

TEST(Screenshot, APeriodAfterTheShowEndsIsAnErrorAndWritesNothing) {
  TempDir dir;
  // A key pressed at the start ends the show after the first timeline frame.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(testing::run_retrace({"--key-at", "0", "--screenshot", "5955", dir.file("late.png")}), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("before period 5955"), std::string::npos) << message;
  // A failed run must not leave even an empty or partial file under the requested name.
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace retrace
