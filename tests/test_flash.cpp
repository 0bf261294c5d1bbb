#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/timeline.h"
#include "test_text_screen.h"
#include "text/flash.h"
#include "text/glyph_text.h"

namespace retrace {
namespace {

using testing::dac_entry;
using testing::grey;
using testing::read_cell;
using testing::read_text_row;

constexpr std::uint32_t initial_random_state = 0xB911D2BF;

TEST(RandomNext, FromZero) {
  TextState text;
  text.random_state = 0;
  EXPECT_EQ(random_next(text), 0x87654321u);
  EXPECT_EQ(text.random_state, 0x0ECA8643u);
}

TEST(RandomNext, FirstResultsFromTheInitialState) {
  TextState text;
  EXPECT_EQ(text.random_state, initial_random_state);
  for (std::uint32_t expected : {0x407715E0u, 0x08536EE1u, 0x980C20E3u, 0xB77D84E8u, 0xF6604CF2u, 0x7425DD06u})
    EXPECT_EQ(random_next(text), expected);
}

// Counts the colour table selections, so a frame that writes no entry shows.
class DacCounter : public HeadlessDisplay {
 public:
  void dac_select(std::uint8_t index) override {
    ++selects;
    HeadlessDisplay::dac_select(index);
  }
  int selects = 0;
};

class FlashOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    show = std::make_unique<Show>(display);
    std::copy(font8x8.begin(), font8x8.end(), text().glyph_table.begin());
    text().flash_level = 16;  // as the boot sequence leaves it before its first test
  }
  TextState& text() { return show->work.text; }
  const std::uint8_t* pixels() { return show->draw_page().data(); }
  // One overlay frame as the callers run it: band cleared, then the overlay.
  // Returns whether it wrote a colour table entry.
  bool frame() {
    const int before = display.selects;
    clear_bottom_band(*show);
    flash_frame(*show);
    return display.selects != before;
  }
  DacCounter display;
  std::unique_ptr<Show> show;
};

TEST_F(FlashOverlay, FirstFrameDrawsMessage0AtColumn14InGrey15) {
  EXPECT_TRUE(frame());
  EXPECT_EQ(read_text_row(pixels(), 23), std::string(14, ' ') + "BOom TTSSss");
  EXPECT_EQ(testing::ink_colours(pixels(), 180, 200), std::set<int>{255});
  EXPECT_EQ(dac_entry(display.dac(), 255), grey(15));
  EXPECT_EQ(text().text_colour, 255);
  EXPECT_EQ(text().flash_level, 24);
}

// The overlay's first 89 frames from the state the boot sequence starts it
// in: six fade frames, then a pause whose last frame chooses the next message
// and pause from the next random value (8 frames first, then 5, 15, 1, 5, 13).
TEST_F(FlashOverlay, FadesPausesAndMessagesFollowTheRandomValues) {
  struct Span {
    int first, last;  // frame numbers, from 1
    int message;
    bool fade;
  };
  const Span spans[] = {
      {1, 6, 0, true},    {7, 14, 0, false},  {15, 20, 0, true}, {21, 25, 0, false},
      {26, 31, 1, true},  {32, 46, 1, false}, {47, 52, 3, true}, {53, 53, 3, false},
      {54, 59, 0, true},  {60, 64, 0, false}, {65, 70, 2, true}, {71, 83, 2, false},
      {84, 89, 2, true},
  };
  const char* texts[] = {"BOom TTSSss", "TSss Tss Boom", "Vote For Uuuus", "M0VE YOUR ASS"};
  const int columns[] = {14, 13, 12, 13};
  int number = 0;
  for (const Span& span : spans) {
    for (int f = span.first; f <= span.last; ++f) {
      ASSERT_EQ(++number, f);
      const bool wrote = frame();
      EXPECT_EQ(wrote, span.fade) << "frame " << f;
      EXPECT_EQ(read_text_row(pixels(), 23), std::string(columns[span.message], ' ') + texts[span.message])
          << "frame " << f;
      EXPECT_EQ(dac_entry(display.dac(), 255), grey(span.fade ? 15 + 8 * (f - span.first) : 55)) << "frame " << f;
      // The last fade frame starts the pause; the last pause frame ends it.
      EXPECT_EQ(text().flash_pause != 0, span.fade ? f == span.last : f != span.last) << "frame " << f;
    }
  }
  // Six pauses ended: six random values drawn.
  TextState fresh;
  for (int i = 0; i < 6; ++i) random_next(fresh);
  EXPECT_EQ(text().random_state, fresh.random_state);
}

TEST_F(FlashOverlay, AOneFramePauseEndsOnItsOnlyFrame) {
  text().flash_level = 56;
  text().flash_pause_next = 1;
  text().flash_index = 3;
  text().random_state = 0;  // the next value is 0x87654321: message 1, next pause 3
  EXPECT_TRUE(frame());  // the last fade frame: grey 55, then the pause
  EXPECT_EQ(text().flash_pause, 1);
  EXPECT_FALSE(frame());  // the pause frame still draws message 3 and picks the next
  EXPECT_EQ(read_text_row(pixels(), 23), std::string(13, ' ') + "M0VE YOUR ASS");
  EXPECT_EQ(text().flash_pause, 0);
  EXPECT_EQ(text().flash_index, 1);
  EXPECT_EQ(text().flash_pause_next, 3);
  EXPECT_EQ(text().flash_level, 16);
  EXPECT_EQ(dac_entry(display.dac(), 255), grey(55));
  EXPECT_TRUE(frame());
  EXPECT_EQ(read_text_row(pixels(), 23), std::string(13, ' ') + "TSss Tss Boom");
  EXPECT_EQ(dac_entry(display.dac(), 255), grey(15));
}

TEST_F(FlashOverlay, AtColumn27OnlyMessage2RunsPastColumn39) {
  for (std::uint8_t message : {1, 2}) {
    show->draw_page().bytes.fill(0);
    text().flash_index = message;
    text().flash_position = position_word(23, 27);
    flash_frame_at_position(*show);
    const int wrapped = (23 * 8 + 1) * screen_width;  // picture row 185, column 0
    if (message == 1) {
      EXPECT_EQ(read_text_row(pixels(), 23, 27), "TSss Tss Boom");
      EXPECT_EQ(read_cell(pixels(), wrapped), ' ');
    } else {
      EXPECT_EQ(read_text_row(pixels(), 23, 27), "Vote For Uuuu");
      EXPECT_EQ(read_cell(pixels(), wrapped), 's');  // the 14th character
      EXPECT_EQ(read_text_row(pixels(), 23).substr(1, 26), std::string(26, ' '));
    }
  }
}

TEST_F(FlashOverlay, SetGreyEntryWritesLevelMinusOneToTheTextColour) {
  text().text_colour = 254;
  text().flash_level = 64;
  set_grey_entry(*show);
  EXPECT_EQ(dac_entry(display.dac(), 254), grey(63));
  text().text_colour = 255;
  text().flash_level = 0;  // 255 keeps its low six bits: 63
  set_grey_entry(*show);
  EXPECT_EQ(dac_entry(display.dac(), 255), grey(63));
  text().flash_level = 40;
  set_grey_entry(*show);
  EXPECT_EQ(dac_entry(display.dac(), 255), grey(39));
}

}  // namespace
}  // namespace retrace
