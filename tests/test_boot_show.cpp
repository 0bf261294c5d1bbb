/*
 * Runs the program from start_up to its end without a window and checks the picture and palette at
 * chosen periods. A recorder attached to the display counts the periods and keeps images of the
 * listed ones; the suite's tests share one such run and compare its images, period count and final
 * random state. Period 2435 holds the finished boot screen, and timeline frame n is period 2435 +
 * n. A last test makes a run of its own, with a key pressed during the boot.
 */
#include <gtest/gtest.h>

#include <memory>

#include "runtime/show.h"
#include "test_text_screen.h"
#include "text/flash.h"

namespace retrace {
namespace {

using testing::dac_entry;
using testing::grey;
using testing::ink_colours;
using testing::PeriodRecorder;
using testing::read_text_row;

// The finished boot screen, text rows 0-12, blanks dropped at the end.
const char* const boot_screen[] = {
    "CPU detected Z80A",
    "FPU detected WEITEK",
    "PROJECTOR detected MORVEKA",
    "RAM detected",
    "decrunching CRC error",
    "Scanning RAM ........",
    "Warning MSW95 virus detected",
    "SB32 2Mb not detected",
    "EMULATING",
    "Testing sound : Ok",
    "Testing surround : Ok",
    "Rally 97 detected",
    "GO",
};

// The whole show, headless, from start_up on a fresh Show.
class WholeShow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Only these periods are kept, and period() throws for one that is not listed, so a test that
    // looks at another has to add it here.
    recorder = new PeriodRecorder({0, 80, 81, 1094, 1095, 1735, 2435, 2436, 2437, 2451});
    display = new HeadlessDisplay(recorder);
    show = new Show(*display);
    start_up(*show);
  }
  static void TearDownTestSuite() {
    // In the reverse order of creation: the show uses the display, and the display the recorder.
    delete show;
    delete display;
    delete recorder;
  }
  static const PeriodRecorder::Image& period(std::uint32_t n) { return recorder->kept.at(n); }

  static PeriodRecorder* recorder;
  static HeadlessDisplay* display;
  static Show* show;
};

PeriodRecorder* WholeShow::recorder = nullptr;
HeadlessDisplay* WholeShow::display = nullptr;
Show* WholeShow::show = nullptr;

TEST_F(WholeShow, Has5956Periods) {
  EXPECT_TRUE(show->ended());
  EXPECT_EQ(recorder->count, 5956u);
  // Periods count from 0, so the last number is one less than the count.
  EXPECT_EQ(recorder->last, 5955u);
}

TEST_F(WholeShow, RandomNextIsCalled217Times) {
  TextState expected;
  // The calls are not counted directly: the show's final state has to equal a fresh one advanced
  // 217 times, the boot's five draws included.
  for (int i = 0; i < 217; ++i) random_next(expected);
  EXPECT_EQ(show->work.text.random_state, expected.random_state);
}

TEST_F(WholeShow, BootScreenAtItsEndHoldsTheThirteenRowsInWhiteOnBlack) {
  const auto& image = period(2435);
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(read_text_row(image.pixels.data(), row), row < 13 ? boot_screen[row] : "") << "row " << row;
  EXPECT_EQ(ink_colours(image.pixels.data(), 0, 180), std::set<int>{254});
  // The band that holds the overlay message is empty again when the boot ends.
  EXPECT_TRUE(ink_colours(image.pixels.data(), 180, 200).empty());
  EXPECT_EQ(dac_entry(image.dac.data(), 254), grey(63));
  EXPECT_EQ(dac_entry(image.dac.data(), 0), grey(0));
}

TEST_F(WholeShow, PeriodImagesAreTakenAtEachPeriodsFirstPresent) {
  EXPECT_TRUE(ink_colours(period(0).pixels.data(), 0, 200).empty());
  // Period 80's first present comes before "detected" is printed.
  EXPECT_EQ(read_text_row(period(80).pixels.data(), 0), "CPU");
  // "detected" is presented during period 80, but after that period's first present, so it first
  // appears in the image of 81.
  EXPECT_EQ(read_text_row(period(81).pixels.data(), 0), "CPU detected");
  // The scan presents each dot itself, so it is in its period's image.
  EXPECT_EQ(read_text_row(period(1094).pixels.data(), 5), "Scanning RAM");
  EXPECT_EQ(read_text_row(period(1095).pixels.data(), 5), "Scanning RAM .");
  EXPECT_EQ(read_text_row(period(1735).pixels.data(), 6), "Warning MSW95 virus detected");
}

TEST_F(WholeShow, TimelineFramesFadeMessage2InAfterTheBoot) {
  // Frame 1: the boot screen without its letterbox bands, message 2 centred in grey 47.
  const auto& frame_1 = period(2436);
  // The upper band covers picture rows 0 to 19, which takes text rows 0 and 1 and half of row 2
  // (16 to 23); row 3 is the first left whole.
  for (int row = 3; row < 13; ++row) EXPECT_EQ(read_text_row(frame_1.pixels.data(), row), boot_screen[row]) << row;
  EXPECT_TRUE(ink_colours(frame_1.pixels.data(), 0, 20).empty());
  EXPECT_EQ(read_text_row(frame_1.pixels.data(), 23), std::string(12, ' ') + "Vote For Uuuus");
  EXPECT_EQ(ink_colours(frame_1.pixels.data(), 180, 200), std::set<int>{255});
  // The fade goes on from the level of 48 the boot left, and gains 8 with the next frame.
  EXPECT_EQ(dac_entry(frame_1.dac.data(), 255), grey(47));
  EXPECT_EQ(dac_entry(period(2437).dac.data(), 255), grey(55));
  // Frames 3-15 pause, frame 15 picks message 2 again, frame 16 fades it in.
  const auto& frame_16 = period(2451);
  EXPECT_EQ(read_text_row(frame_16.pixels.data(), 23), std::string(12, ' ') + "Vote For Uuuus");
  EXPECT_EQ(dac_entry(frame_16.dac.data(), 255), grey(15));
}

TEST(WholeShowWithKey, KeyDuringTheBootEndsTheProgramAfterTimelineFrame1) {
  PeriodRecorder recorder({2436});
  HeadlessDisplay display(&recorder);
  // The boot does not poll the keyboard, so the key waits until the timeline starts.
  display.schedule_key(0);
  auto show = std::make_unique<Show>(display);
  start_up(*show);
  EXPECT_TRUE(show->ended());
  // Mode 3 is the 80-column text mode: the program has left the graphics mode.
  EXPECT_EQ(display.video_mode(), 3);
  EXPECT_EQ(recorder.count, 2437u);  // periods 0-2,436: the boot, then frame 1
  EXPECT_EQ(read_text_row(recorder.kept.at(2436).pixels.data(), 23), std::string(12, ' ') + "Vote For Uuuus");
  // One overlay call after the boot's 48.
  EXPECT_EQ(show->work.text.flash_level, 56);
}

}  // namespace
}  // namespace retrace
