#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "effects/logo.h"
#include "effects/logo_art.h"
#include "effects/logo_stream.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {
namespace {

std::uint16_t at(int x, int y) { return static_cast<std::uint16_t>(320 * y + x); }

// What the stream does, code by code, in page positions.
struct CodeRun {
  int row, column, length, colour;
};
struct Walk {
  std::vector<CodeRun> runs;
  std::vector<int> bar_positions;
  std::vector<std::size_t> bar_indices;
  int row_codes = 0;
  int end_position = 0;
  std::vector<int> row_codes_after;  // row codes after each bar code
};

Walk walk(const std::uint8_t* codes, std::size_t count) {
  Walk w;
  int position = 22400, row_start = 22400, colour = 255;
  for (std::size_t k = 0; k < count; ++k) {
    const int code = codes[k];
    if (code == 0) {
      ++w.row_codes;
      row_start += 320;
      position = row_start;
      colour = 0;
    } else if (code == 1) {
      w.bar_positions.push_back(position);
      w.bar_indices.push_back(k);
      position += 2240 + 1280;
      row_start = position;
      colour = 0;
    } else {
      w.runs.push_back({position / 320, position % 320, code, colour});
      position += code;
      colour ^= 100;
    }
  }
  w.end_position = position;
  return w;
}

TEST(LogoStream, ObeysTheFraming) {
  const Walk w = walk(logo_stream.data(), logo_stream.size());
  // Two bars: the first code and the last, at row 70 and row 125, column 0.
  ASSERT_EQ(w.bar_positions.size(), 2u);
  EXPECT_EQ(w.bar_indices[0], 0u);
  EXPECT_EQ(w.bar_indices[1], logo_stream.size() - 1);
  EXPECT_EQ(w.bar_positions[0], 70 * 320);
  EXPECT_EQ(w.bar_positions[1], 125 * 320);
  EXPECT_EQ(w.row_codes, 44);
  EXPECT_EQ(w.end_position, 136 * 320);
  // The four row codes before the bottom bar: the last artwork row is 121.
  for (std::size_t k = logo_stream.size() - 5; k < logo_stream.size() - 1; ++k)
    EXPECT_EQ(logo_stream[k], 0) << k;
  EXPECT_NE(logo_stream[logo_stream.size() - 6], 0);
  ASSERT_FALSE(w.runs.empty());

  int previous_row = -1;
  int ink_pixels = 0;
  std::vector<bool> row_has_ink(200, false);
  for (std::size_t k = 0; k < w.runs.size(); ++k) {
    const CodeRun& run = w.runs[k];
    SCOPED_TRACE(::testing::Message() << "run " << k << " row " << run.row << " column " << run.column);
    EXPECT_GE(run.row, 81);
    EXPECT_LE(run.row, 121);
    EXPECT_GE(run.length, 2);
    EXPECT_LE(run.length, 255);
    EXPECT_LE(run.column + run.length, 320);  // no run crosses a row end
    ASSERT_TRUE(run.colour == 0 || run.colour == 100);
    if (run.row != previous_row) {
      EXPECT_EQ(run.column, 0);  // every row starts with a background run
      EXPECT_EQ(run.colour, 0);
      previous_row = run.row;
    }
    if (run.colour == 100) {
      EXPECT_GE(run.column, 51);
      EXPECT_LE(run.column + run.length - 1, 273);
      ink_pixels += run.length;
      row_has_ink[static_cast<std::size_t>(run.row)] = true;
    }
  }
  // The artwork fills its rows: ink in the first and the last of the 41.
  EXPECT_TRUE(row_has_ink[81]);
  EXPECT_TRUE(row_has_ink[121]);
  EXPECT_GT(ink_pixels, 0);
}

TEST(LogoArt, LettersAreCentredOnTheInkColumns) {
  int width = 0;
  for (char letter : logo_word) {
    const std::size_t glyph = logo_glyph_index(letter);
    ASSERT_LT(glyph, logo_glyphs.size()) << letter;
    width += static_cast<int>(logo_glyphs[glyph][0].size());
  }
  width += logo_letter_gap * (static_cast<int>(logo_word.size()) - 1);
  const int left_margin = (223 - width) / 2;
  const int right_margin = 223 - width - left_margin;
  EXPECT_GE(left_margin, 0);
  EXPECT_LE(right_margin - left_margin, 1);
}

struct LogoFixture : ::testing::Test {
  HeadlessDisplay display;
  std::unique_ptr<Show> show = std::make_unique<Show>(display);
};

TEST_F(LogoFixture, StepDrawsTheFramedArtworkIntoTheDrawPage) {
  ImagePage& page = show->draw_page();
  page.bytes.fill(0x5A);
  step_logo(*show);
  EXPECT_TRUE(show->work.emboss.radial_light_map);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int value = page[at(x, y)];
      if ((y >= 70 && y <= 76) || (y >= 125 && y <= 131)) {
        ASSERT_EQ(value, 100) << x << "," << y;  // the bars, all 320 columns
      } else if (y >= 81 && y <= 121 && x >= 51 && x <= 273) {
        ASSERT_TRUE(value == 0 || value == 100) << x << "," << y;
      } else {
        ASSERT_EQ(value, 0) << x << "," << y;
      }
    }
  }
  for (int i = 64000; i < 65535; ++i) ASSERT_EQ(page.bytes[i], 0) << i;
  EXPECT_EQ(page.bytes[65535], 0x5A);  // the last byte is not cleared

  // The artwork rows hold the letter pictures, side by side with equal gaps.
  int width = 0;
  for (char letter : logo_word) width += static_cast<int>(logo_glyphs[logo_glyph_index(letter)][0].size());
  width += logo_letter_gap * (static_cast<int>(logo_word.size()) - 1);
  int left = 51 + (223 - width) / 2;
  for (char letter : logo_word) {
    const GlyphPicture& glyph = logo_glyphs[logo_glyph_index(letter)];
    const int glyph_width = static_cast<int>(glyph[0].size());
    for (int row = 0; row < logo_art_rows; ++row)
      for (int column = 0; column < glyph_width; ++column)
        ASSERT_EQ(page[at(left + column, 81 + row)], glyph[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#' ? 100 : 0)
            << letter << " row " << row << " column " << column;
    left += glyph_width;
    if (left < 273) {
      for (int gap = 0; gap < logo_letter_gap; ++gap)
        for (int row = 0; row < logo_art_rows; ++row) ASSERT_EQ(page[at(left + gap, 81 + row)], 0);
    }
    left += logo_letter_gap;
  }
}

// Hand-made streams: each case decodes into a page of 0xEE and lists the
// bytes it must find (position, value).
struct DecodeCase {
  const char* what;
  std::vector<std::uint8_t> codes;
  std::vector<std::pair<int, int>> expect;
};

TEST(DrawLogo, CodeCases) {
  std::vector<std::uint8_t> to_the_end(134, 0);  // row start 22,400 + 134 * 320 = 65,280
  to_the_end.push_back(255);                     // 65,280..65,534 background
  to_the_end.push_back(3);                       // 65,535, 0, 1 in 100
  std::vector<std::pair<int, int>> wrap_expect = {{65279, 0xEE}, {65280, 0}, {65534, 0}, {65535, 100},
                                                  {0, 100},      {1, 100},   {2, 0xEE}};
  const DecodeCase cases[] = {
      {"start colour 255, then 155", {3, 2}, {{22400, 255}, {22402, 255}, {22403, 155}, {22404, 155}, {22405, 0xEE}}},
      {"a row code resets the colour after an odd number of runs",
       {0, 5, 3, 4, 0, 6},
       {{22720, 0}, {22724, 0}, {22725, 100}, {22727, 100}, {22728, 0}, {22731, 0}, {22732, 0xEE},
        {23040, 0}, {23045, 0}, {23046, 0xEE}}},
      {"a run of 2 after a row code: two background pixels, then ink",
       {0, 2, 3},
       {{22719, 0xEE}, {22720, 0}, {22721, 0}, {22722, 100}, {22724, 100}, {22725, 0xEE}}},
      {"a bar in mid-row starts at the position; the next row start is 1,280 bytes past it",
       {0, 10, 1, 4, 0, 2, 2},
       {{22729, 0}, {22730, 100}, {22730 + 2239, 100}, {22730 + 2240, 0xEE}, {26249, 0xEE},
        {26250, 0}, {26253, 0}, {26254, 0xEE}, {26570, 0}, {26571, 0}, {26572, 100}, {26573, 100}, {26574, 0xEE}}},
      {"the bar code at the start: rows 70-76, then row 81",
       {1, 2, 2},
       {{22399, 0xEE}, {22400, 100}, {24639, 100}, {24640, 0xEE}, {25919, 0xEE}, {25920, 0}, {25922, 100}, {25924, 0xEE}}},
      {"runs wrap past the page's last byte", to_the_end, wrap_expect},
  };
  for (const DecodeCase& c : cases) {
    auto page = std::make_unique<ImagePage>();
    page->bytes.fill(0xEE);
    draw_logo(*page, c.codes);
    for (const auto& [position, value] : c.expect)
      EXPECT_EQ(page->bytes[static_cast<std::size_t>(position)], value) << c.what << ": position " << position;
  }
}

// Byte by byte, with explicit modulo: what any code stream must do.
void reference_decode(ImagePage& page, const std::vector<std::uint8_t>& codes) {
  std::uint32_t position = 22400, row_start = 22400, colour = 255;
  for (std::uint8_t code : codes) {
    if (code == 0) {
      row_start = (row_start + 320) % 65536;
      position = row_start;
      colour = 0;
    } else if (code == 1) {
      for (int k = 0; k < 2240; ++k) page.bytes[(position + k) % 65536] = 100;
      position = (position + 3520) % 65536;
      row_start = position;
      colour = 0;
    } else {
      for (int k = 0; k < code; ++k) page.bytes[(position + k) % 65536] = static_cast<std::uint8_t>(colour);
      position = (position + code) % 65536;
      colour ^= 100;
    }
  }
}

// Arbitrary bytes: the decoder stays inside the page and reads nothing past
// the stream (the sanitizer build checks both), and matches the reference.
TEST(DrawLogo, AnyStreamStaysInsideThePage) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t length = trial == 0 ? 0 : random() % (trial < 30 ? 64 : 4000);
    // Exactly sized, so reading one code too many is an overflow.
    std::vector<std::uint8_t> codes(length);
    for (auto& c : codes) {
      const std::uint32_t r = random();
      // Plenty of row and bar codes, so positions travel round the page.
      c = static_cast<std::uint8_t>((r & 3) == 0 ? r % 2 : r >> 8);
    }
    auto page = std::make_unique<ImagePage>();
    auto expected = std::make_unique<ImagePage>();
    draw_logo(*page, codes);
    reference_decode(*expected, codes);
    ASSERT_EQ(page->bytes, expected->bytes) << "trial " << trial;
  }
}

}  // namespace
}  // namespace retrace
