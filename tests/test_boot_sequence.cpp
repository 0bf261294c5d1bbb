/*
 * Checks the boot sequence present by present against a timetable counted in retraces from its
 * start. The sequence runs once, in the suite's set-up, on a display that records each present,
 * and the tests read that one recording. They look into it in two ways: by content, to find when a
 * text first appears, or by retrace, to see what was shown at a given moment. Two tables and
 * message_of_call supply the overlay message expected in each of its 68 calls, 40 in the sound
 * test and 28 in the surround test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "runtime/show.h"
#include "runtime/steps.h"
#include "test_text_screen.h"
#include "text/boot.h"
#include "text/flash.h"

namespace retrace {
namespace {

using testing::from_column;
using testing::grey;
using testing::PresentRecorder;
using testing::PresentShot;

const char* const messages[] = {"BOom TTSSss", "TSss Tss Boom", "Vote For Uuuus", "M0VE YOUR ASS"};
// Start columns on a row of 40 cells, written out because halving the free space does not give
// them all: message 2 has 14 characters and starts at 12, not at 13.
const int centred[] = {14, 13, 12, 13};

// The message the overlay draws in its call n (from 1), as the first random
// values choose them: calls 14, 25, 46, 53 and 64 end pauses.
int message_of_call(int n) {
  // The pause that call 14 ends picks message 0 again, so there is no step there. The call that
  // ends a pause still counts with the old message: call 25 gives 0, call 26 gives 1.
  if (n <= 25) return 0;
  if (n <= 46) return 1;
  if (n <= 53) return 3;
  if (n <= 64) return 0;
  return 2;
}

// One boot sequence on a fresh show, every present recorded. Run once for all
// the tests below.
class BootSequence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display = new PresentRecorder;
    display->schedule_key(0);  // pending from the start: the boot must leave it pending
    show = new Show(*display);
    run_boot_sequence(*show);
  }
  static void TearDownTestSuite() {
    // The show was built on the display, so it goes first.
    delete show;
    delete display;
  }
  static const std::vector<PresentShot>& shots() { return display->shots; }
  // The first present whose text row `row` shows `text` from `column` on.
  static const PresentShot* first_showing(int row, int column, const std::string& text) {
    // Shots are in the order they were presented, so the first match is the earliest. Only the
    // start is compared; more text may follow on the row.
    for (const PresentShot& shot : shots())
      if (from_column(shot.rows[row], column).compare(0, text.size(), text) == 0) return &shot;
    return nullptr;
  }
  static std::vector<const PresentShot*> shots_at(std::uint32_t retrace) {
    // One retrace can have several presents, kept here in their order, or none; callers check the
    // size before they take an element. The pointers lead into the recording, so they outlive this
    // vector.
    std::vector<const PresentShot*> at;
    for (const PresentShot& shot : shots())
      if (shot.retrace == retrace) at.push_back(&shot);
    return at;
  }

  static PresentRecorder* display;
  static Show* show;
};

PresentRecorder* BootSequence::display = nullptr;
Show* BootSequence::show = nullptr;

TEST_F(BootSequence, Takes2435RetracesAndNeverPollsTheKeyboard) {
  EXPECT_EQ(display->period(), 2435u);
  EXPECT_EQ(display->video_mode(), 0x13);
  EXPECT_EQ(shots().back().retrace, 2435u);
  EXPECT_TRUE(display->poll_key());  // the key pressed at the start is still pending
}

TEST_F(BootSequence, LeavesTheStateTheTimelineStartsFrom) {
  const TextState& text = show->work.text;
  // A text row is 8 picture rows of 320 pixels, so the offset is 33,280.
  EXPECT_EQ(text.text_cursor, 13 * 8 * 320);  // start of text row 13
  EXPECT_EQ(text.text_colour, 254);
  // Call 64 ended the last pause and picked message 2; calls 65 to 68 have since brought its fade
  // to 48, from where the timeline's first frame goes on.
  EXPECT_EQ(text.flash_index, 2);
  EXPECT_EQ(text.flash_level, 48);
  EXPECT_EQ(text.flash_pause, 0);
  EXPECT_EQ(text.flash_pause_next, 13);
  TextState five;  // 68 overlay calls ended five pauses
  // Advancing a fresh state gives the expected value without a constant, and fails if the boot
  // draws a random number more or fewer.
  for (int i = 0; i < 5; ++i) random_next(five);
  EXPECT_EQ(text.random_state, five.random_state);
  EXPECT_TRUE(std::equal(text.glyph_table.begin(), text.glyph_table.end(), font8x8.begin()));
  EXPECT_EQ(testing::dac_entry(display->dac(), 254), grey(63));
  EXPECT_EQ(show->roles.draw, Page::a);
}

TEST_F(BootSequence, FirstPresentIsBlankAndCpuFollowsAtOnce) {
  ASSERT_GE(shots().size(), 2u);
  EXPECT_EQ(shots()[0].retrace, 0u);
  EXPECT_TRUE(shots()[0].blank);
  EXPECT_EQ(shots()[1].retrace, 0u);
  EXPECT_EQ(shots()[1].rows[0], "CPU");
}

TEST_F(BootSequence, EachPieceIsFirstShownAtItsRetrace) {
  struct Piece {
    int row, column;
    const char* text;
    std::uint32_t retrace;
  };
  // The retraces are absolute, so a changed delay moves every later entry. The first rows show the
  // pattern: the name at 0, "detected" 80 later, the answer 30 after that, where the next row
  // starts. For the dots only the first and the eighth are listed: 1095 + 7 * 80 = 1655.
  const Piece pieces[] = {
      {0, 0, "CPU", 0},         {0, 4, "detected", 80},     {0, 13, "Z80A", 110},
      {1, 0, "FPU", 110},       {1, 4, "detected", 190},    {1, 13, "WEITEK", 220},
      {2, 0, "PROJECTOR", 220}, {2, 10, "detected", 300},   {2, 19, "MORVEKA", 330},
      {3, 0, "RAM", 330},       {3, 4, "detected", 410},
      {4, 0, "decrunching", 490}, {4, 12, "CRC error", 985},
      {5, 0, "Scanning RAM", 985}, {5, 13, ".", 1095},     {5, 20, ".", 1655},
      {6, 0, "Warning MSW95 virus detected", 1735},
      {7, 0, "SB32 2Mb", 1735}, {7, 9, "not", 1895},        {7, 13, "detected", 1895},
      {8, 0, "EMULATING", 1895},
      {9, 0, "Testing", 1925},  {9, 8, "sound", 1925},      {9, 14, ": Ok", 2039},
      {10, 0, "Testing", 2069}, {10, 8, "surround", 2069},  {10, 17, ": Ok", 2215},
      {11, 0, "Rally 97", 2245}, {11, 9, "detected", 2325},
      {12, 0, "GO", 2355},
  };
  for (const Piece& piece : pieces) {
    const PresentShot* shot = first_showing(piece.row, piece.column, piece.text);
    ASSERT_NE(shot, nullptr) << piece.text;
    EXPECT_EQ(shot->retrace, piece.retrace) << "row " << piece.row << " \"" << piece.text << "\"";
  }
}

TEST_F(BootSequence, CounterShows165ValuesThreeRetracesApartThenCrcError) {
  std::vector<const PresentShot*> counter;
  for (const PresentShot& shot : shots())
    if (shot.rows[4].find(" Kb") != std::string::npos) counter.push_back(&shot);
  ASSERT_EQ(counter.size(), 165u);
  for (std::uint32_t k = 0; k < 165; ++k) {
    // The first value follows the script's blank cell; every later one the
    // reprinted "decrunching " directly.
    const std::string expected =
        k == 0 ? "decrunching  0 Kb" : "decrunching " + std::to_string(k * 97253) + " Kb";
    EXPECT_EQ(counter[k]->rows[4], expected) << k;
    // The last value, k = 164, comes at 493 + 492 = 985, the same retrace as the text that
    // replaces it.
    EXPECT_EQ(counter[k]->retrace, 493 + 3 * k) << k;
  }
  EXPECT_EQ(counter.back()->rows[4], "decrunching 15949492 Kb");
  // The pointers lead into the recording's contiguous vector, so one further is the next present.
  const PresentShot* after = counter.back() + 1;  // the very next present
  EXPECT_EQ(after->retrace, 985u);
  EXPECT_EQ(after->rows[4], "decrunching CRC error");
}

TEST_F(BootSequence, DotsComeEightyRetracesApartAndTheWarningEightyAfterTheLast) {
  for (int dot = 1; dot <= 8; ++dot) {
    // The first dot is at 1095 and the eighth at 1655; one more step of 80 gives the warning's
    // 1735.
    const auto at = shots_at(1015 + 80 * dot);
    ASSERT_FALSE(at.empty()) << dot;
    EXPECT_EQ(at.front()->rows[5], "Scanning RAM " + std::string(dot, '.')) << dot;
    EXPECT_EQ(at.front()->rows[6], "") << dot;
  }
  const auto warning = shots_at(1735);
  ASSERT_FALSE(warning.empty());
  EXPECT_EQ(warning.front()->rows[6], "Warning MSW95 virus detected");
}

TEST_F(BootSequence, SoundTestShowsFortyCentredFramesTwoRetracesApart) {
  for (int i = 0; i < 40; ++i) {
    const auto at = shots_at(1957 + 2 * i);
    // Exactly one present: the overlay may not be shown twice within a retrace.
    ASSERT_EQ(at.size(), 1u) << i;
    const int message = message_of_call(i + 1);
    EXPECT_EQ(at[0]->rows[23], std::string(centred[message], ' ') + messages[message]) << "call " << i + 1;
    EXPECT_EQ(at[0]->band_ink, std::set<int>{255}) << i;
  }
  EXPECT_EQ(shots_at(1957)[0]->entry_255, grey(15));  // the first call ever
  for (const PresentShot* shot : shots_at(2039)) EXPECT_TRUE(shot->band_ink.empty());
}

TEST_F(BootSequence, SurroundTestSlidesTheMessageOneCellEveryFourRetraces) {
  for (int j = 0; j < 28; ++j) {
    const auto at = shots_at(2103 + 4 * j);
    ASSERT_EQ(at.size(), 1u) << j;
    const int message = message_of_call(41 + j);
    // At column 27 message 2's last character wraps past column 39.
    const std::string shown = std::string(messages[message]).substr(0, 40 - j);
    EXPECT_EQ(from_column(at[0]->rows[23], j), shown) << "column " << j;
    EXPECT_EQ(at[0]->band_ink, std::set<int>{255}) << j;
  }
  const PresentShot* last = shots_at(2103 + 4 * 27)[0];
  // Cell 40 of a row lies 320 pixels on, which is column 0 one picture row lower: the text row
  // starts at 184, so the character is at 185. The band starts at 180, hence the 5.
  EXPECT_EQ(testing::read_cell(last->band.data(), 5 * screen_width), 's');  // picture row 185, column 0
  for (const PresentShot* shot : shots_at(2215)) EXPECT_TRUE(shot->band_ink.empty());
}

TEST_F(BootSequence, TextIsColour254AndTheMessageColour255Throughout) {
  for (const PresentShot& shot : shots()) {
    EXPECT_TRUE(shot.text_ink.empty() || shot.text_ink == std::set<int>{254}) << shot.retrace;
    EXPECT_TRUE(shot.band_ink.empty() || shot.band_ink == std::set<int>{255}) << shot.retrace;
    EXPECT_EQ(shot.entry_254, grey(63)) << shot.retrace;
  }
}

}  // namespace
}  // namespace retrace
