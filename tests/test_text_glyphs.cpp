/*
 * Draws into the page of a Show on a headless display and checks the pixels and the cursor that
 * the text routines leave. The fixture gives each test a fresh Show with two hand-made glyphs; a
 * test sets the cursor, as a raw pixel position or through cursor_at, calls a routine and reads
 * the draw page back. Tests that read characters back call use_font first, because read_text_row
 * matches cells against the real font. Positions are 16-bit, so arithmetic past 65,535 starts
 * again at 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "runtime/show.h"
#include "test_text_screen.h"
#include "text/boot.h"
#include "text/flash.h"
#include "text/glyph_text.h"

namespace retrace {
namespace {

using testing::read_text_row;

// Pixels are numbered row by row: at(40, 50) is 50 * 320 + 40 = 16,040.
constexpr std::uint16_t at(int x, int y) { return static_cast<std::uint16_t>(y * screen_width + x); }

class GlyphText : public ::testing::Test {
 protected:
  // A glyph takes eight bytes, one per row, so glyph n starts at byte 8 * n.
  void SetUp() override {
    show = std::make_unique<Show>(display);
    // Glyph 1: rows that show which bit lands where. Bit 7 is the leftmost pixel.
    std::copy(probe.begin(), probe.end(), text().glyph_table.begin() + 8);
    // Glyph 2: a solid block.
    std::fill_n(text().glyph_table.begin() + 16, 8, 0xFF);
  }
  TextState& text() { return show->work.text; }
  ImagePage& page() { return show->draw_page(); }
  // Copies from code 0 on, so the two glyphs made in SetUp are overwritten.
  void use_font() { std::copy(font8x8.begin(), font8x8.end(), text().glyph_table.begin()); }

  static constexpr std::array<std::uint8_t, 8> probe = {0x80, 0x01, 0x00, 0xFF, 0x81, 0x3C, 0x00, 0x55};
  HeadlessDisplay display;
  std::unique_ptr<Show> show;
};

TEST_F(GlyphText, GlyphInkIsDrawnBitSevenLeftmostAndTheBackgroundStays) {
  page().bytes.fill(7);
  text().text_cursor = at(40, 50);
  print_char(*show, 1);
  // The window reaches two pixels beyond the cell on every side, so ink that strays outside it
  // fails too.
  for (int y = 48; y < 60; ++y) {
    for (int x = 38; x < 50; ++x) {
      const int r = y - 50, k = x - 40;
      const bool ink = r >= 0 && r < 8 && k >= 0 && k < 8 && (probe[r] & (0x80 >> k)) != 0;
      ASSERT_EQ(page()[at(x, y)], ink ? 254 : 7) << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(text().text_cursor, at(48, 50));
}

TEST_F(GlyphText, DrawingAgainInAnotherColourRecoloursOnlyTheInk) {
  page().bytes.fill(7);
  text().text_cursor = at(0, 0);
  print_char(*show, 1);
  // Nothing in the fixture sets a colour, so the 254 expected elsewhere is the one a new Show
  // starts with.
  text().text_colour = 255;
  text().text_cursor = at(0, 0);
  print_char(*show, 1);
  EXPECT_EQ(page()[at(0, 0)], 255);  // row 0: 0x80
  EXPECT_EQ(page()[at(1, 0)], 7);
  EXPECT_EQ(page()[at(7, 1)], 255);  // row 1: 0x01, only the rightmost pixel
  EXPECT_EQ(page()[at(6, 1)], 7);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(page()[at(k, 2)], 7) << k;  // row 2: 0x00
}

TEST_F(GlyphText, PastColumn39TheNextCharacterIsOnePixelRowLowerAtTheLeftEdge) {
  // This is position 312. Adding 8 gives 320, already the first pixel of picture row 1, hence a
  // drop of one pixel row and not of eight.
  text().text_cursor = at(39 * 8, 0);
  print_char(*show, 2);
  EXPECT_EQ(text().text_cursor, at(0, 1));
  print_char(*show, 2);
  EXPECT_EQ(page()[at(319, 7)], 254);  // the first block, cell column 39
  EXPECT_EQ(page()[at(0, 0)], 0);      // the second one starts a pixel row down
  EXPECT_EQ(page()[at(0, 1)], 254);
  EXPECT_EQ(page()[at(7, 8)], 254);
  EXPECT_EQ(page()[at(0, 9)], 0);
  EXPECT_EQ(page()[at(8, 1)], 0);
}

TEST_F(GlyphText, GlyphRowsPastTheEndOfThePageWrapToItsStart) {
  // Row 0 fills 65,528 to 65,535 exactly; the cursor's advance by 8 then gives 65,536, which is 0
  // in 16 bits.
  text().text_cursor = 65528;  // rows 1-7 of the glyph pass 65,535
  print_char(*show, 2);
  EXPECT_EQ(page()[65535], 254);
  EXPECT_EQ(page()[312], 254);  // row 1: 65,848 modulo 65,536
  EXPECT_EQ(page()[319], 254);
  EXPECT_EQ(page()[311], 0);
  EXPECT_EQ(page()[2232], 254);  // row 7: 67,768 modulo 65,536
  EXPECT_EQ(page()[2239], 254);
  EXPECT_EQ(text().text_cursor, 0);
}

TEST_F(GlyphText, AGlyphRowThatStartsNearTheEndOfThePageRunsOnAtPositionZero) {
  page().bytes.fill(7);
  text().glyph_table[24] = 0x99;  // glyph 3, row 0: ink at pixels 0, 3, 4 and 7
  text().text_cursor = 65532;     // pixels 4-7 of row 0 land on positions 0-3
  print_char(*show, 3);
  const std::uint16_t positions[8] = {65532, 65533, 65534, 65535, 0, 1, 2, 3};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(page()[positions[k]], (0x99 >> (7 - k)) & 1 ? 254 : 7) << "pixel " << k;
  EXPECT_EQ(page()[65531], 7);
  EXPECT_EQ(page()[4], 7);
}

TEST_F(GlyphText, CursorAtScalesRowAndColumnTogether) {
  struct Case {
    int row, column;
    std::uint16_t cursor;
  };
  // The expected values follow from scaling the packed row and column by 8 as one word: row 9,
  // column 14 gives 72 * 320 + 112 = 23,152. Column 39 scales to 312, which is 256 too much for
  // the low byte, so 56 stays and the picture row goes from 192 to 193.
  const Case cases[] = {
      {0, 0, 0},
      {9, 14, 23152},
      {23, 0, 58880},
      {10, 17, 80 * 320 + 136},
      {0, 31, 248},
      {0, 32, 320},               // a column of 32 carries into the picture row
      {24, 39, 193 * 320 + 56},   // column 39: picture column 56, one row lower
      {5, 63, 41 * 320 + 248},
      {32, 0, 0},                 // the scaled word wraps at 65,536
  };
  for (const Case& c : cases) {
    cursor_at(*show, position_word(static_cast<std::uint8_t>(c.row), static_cast<std::uint8_t>(c.column)));
    EXPECT_EQ(text().text_cursor, c.cursor) << "row " << c.row << " column " << c.column;
  }
}

TEST_F(GlyphText, LineStartAndNewline) {
  text().text_cursor = at(0, 17);
  cursor_line_start(*show);
  EXPECT_EQ(text().text_cursor, at(0, 17));
  text().text_cursor = at(100, 17);
  cursor_line_start(*show);
  EXPECT_EQ(text().text_cursor, at(0, 17));
  // Text row 3 starts at picture row 24; the newline drops the column and adds eight rows.
  cursor_at(*show, position_word(3, 7));
  cursor_newline(*show);
  EXPECT_EQ(text().text_cursor, at(0, 32));  // column 0 of text row 4
}

TEST_F(GlyphText, ClearTextLineClearsEightFullRowsFromTheCursorsRowStart) {
  page().bytes.fill(9);
  // Column 7 puts the cursor at x 56, so the cleared pixels at x 0 and 1 show that clearing starts
  // at the left edge. Rows 39 and 48 guard the neighbours.
  cursor_at(*show, position_word(5, 7));
  clear_text_line(*show);
  EXPECT_EQ(text().text_cursor, at(0, 40));
  for (int y = 39; y <= 48; ++y)
    for (int x : {0, 1, 160, 319}) EXPECT_EQ(page()[at(x, y)], (y >= 40 && y < 48) ? 0 : 9) << x << "," << y;
}

TEST_F(GlyphText, PrintNumberDrawsDecimalWithoutLeadingZeros) {
  use_font();
  struct Case {
    std::uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {97253, "97253"}, {1000000, "1000000"},
      {15949492, "15949492"}, {4294967295u, "4294967295"},
  };
  for (const Case& c : cases) {
    // Printing draws only ink, so on an uncleared page the previous number would show through.
    page().bytes.fill(0);
    cursor_at(*show, position_word(2, 3));
    print_number(*show, c.value);
    EXPECT_EQ(read_text_row(page().data(), 2), std::string(3, ' ') + c.text) << c.value;
    // For 97253, five digits from column 3 on leave the cursor at x 64 of picture row 16.
    EXPECT_EQ(text().text_cursor, at(8 * (3 + static_cast<int>(std::string(c.text).size())), 16)) << c.value;
  }
}

TEST_F(GlyphText, PrintNthStringDrawsThatStringAndLeavesOneBlankCell) {
  use_font();
  struct Case {
    std::uint8_t n;
    const char* text;  // as read back, trailing blanks dropped
    int length;
  };
  // The length also counts a trailing blank that the read-back drops: MORVEKA has seven letters
  // but length 8, so the cursor must end at 8 * 9 = 72.
  const Case cases[] = {{0, "CPU", 3}, {1, "detected", 8}, {6, "MORVEKA", 8}, {20, " Kb", 3},
                        {21, "Warning MSW95 virus detected", 28}};
  for (const Case& c : cases) {
    page().bytes.fill(0);
    text().text_cursor = 0;
    print_nth_string(*show, boot_strings, c.n);
    EXPECT_EQ(read_text_row(page().data(), 0), c.text) << int{c.n};
    EXPECT_EQ(text().text_cursor, 8 * (c.length + 1)) << int{c.n};
  }
}

TEST_F(GlyphText, CentreColumnForTheFlashMessagesKeepsTheRow) {
  const int columns[] = {14, 13, 12, 13};
  for (std::uint8_t n = 0; n < 4; ++n) {
    // Set anew for each message, because centre_column rewrites the position in place.
    text().flash_position = position_word(23, 0);
    centre_column(*show, flash_messages, n);
    EXPECT_EQ(text().flash_position, position_word(23, static_cast<std::uint8_t>(columns[n]))) << int{n};
  }
}

}  // namespace
}  // namespace retrace
