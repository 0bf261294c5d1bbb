#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/timeline.h"

namespace retrace {
namespace {

// Counts what the interpreter does, through the platform and the steps.
class CountingDisplay : public HeadlessDisplay {
 public:
  void wait_retrace() override { ++retraces; HeadlessDisplay::wait_retrace(); }
  void present(const ImagePage& page) override { ++presents; HeadlessDisplay::present(page); }
  bool poll_key() override { ++polls; return HeadlessDisplay::poll_key(); }
  int retraces = 0, presents = 0, polls = 0;
};

std::vector<std::string> calls;  // the steps run by the current test, in order

template <int N>
void named_step(Show&) {
  std::string name = "s";
  name += std::to_string(N);
  calls.push_back(name);
}
void hold_step(Show& show) { calls.push_back("hold"); wait_frames(show, 500); }
void exit_step(Show& show) { calls.push_back("exit"); leave_program(show); }

const std::array<StepRoutine, step_number_count> counting_steps = {
    named_step<0>, named_step<1>, named_step<2>, named_step<3>, named_step<4>,  named_step<5>, named_step<6>,
    named_step<7>, named_step<8>, named_step<9>, named_step<10>, named_step<11>, hold_step,         exit_step,
};

struct TimelineRun {
  CountingDisplay display;
  std::unique_ptr<Show> show = std::make_unique<Show>(display);
  void entries(const std::vector<std::int16_t>& list) {
    calls.clear();
    run_entries(*show, list.data(), list.size(), counting_steps.data());
  }
};

TEST(Timeline, StoredTimelineMakes3021CallsAnd3020TailsAnd3520Retraces) {
  TimelineRun run;
  run.entries({timeline.begin(), timeline.end()});
  EXPECT_EQ(calls.size(), 3021u);
  EXPECT_EQ(run.display.polls, 3020);
  EXPECT_EQ(run.display.presents, 3020);
  EXPECT_EQ(run.display.retraces, 3520);
  EXPECT_EQ(calls.back(), "exit");
  EXPECT_TRUE(run.display.terminated());
  EXPECT_EQ(run.display.video_mode(), 3);
  // The five repeated steps run 600 times each, at the frames the show expects.
  EXPECT_EQ(calls[4], "s3");                      // frame 5: the fractal
  EXPECT_EQ(calls[5], "s4");                      // frames 6..605: the warp
  EXPECT_EQ(calls[604], "s4");
  EXPECT_EQ(calls[605], "s5");                    // frame 606: the lathe scene
  EXPECT_EQ(calls[3018], "s11");                  // frame 3,019: grey palette
  EXPECT_EQ(calls[3019], "hold");                 // frame 3,020
}

TEST(Timeline, CountsApplyToTheNextStepOnlyAndTheLaterCountWins) {
  struct Case {
    std::vector<std::int16_t> entries;
    std::vector<std::string> expected;
  } cases[] = {
      {{-3, 1, 2, exit_program}, {"s1", "s1", "s1", "s2", "exit"}},
      {{-5, -2, 1, 2, exit_program}, {"s1", "s1", "s2", "exit"}},
      {{1, -2, 2, -1, 3, exit_program}, {"s1", "s2", "s2", "s3", "exit"}},
  };
  for (const Case& c : cases) {
    TimelineRun run;
    run.entries(c.entries);
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(run.display.polls, static_cast<int>(c.expected.size()) - 1);  // no tail after the exit step
  }
}

TEST(Timeline, KeyPressEndsTheProgramAfterTheFrameInWhichItIsPolled) {
  TimelineRun run;
  run.display.press_key();
  run.display.press_key();
  run.display.press_key();  // several pending keys: one poll discards them all and ends the show
  run.entries({1, 2, 3, exit_program});
  EXPECT_EQ(calls, std::vector<std::string>{"s1"});
  EXPECT_EQ(run.display.presents, 1);  // the frame is still completed and shown
  EXPECT_TRUE(run.display.terminated());
  EXPECT_EQ(run.display.video_mode(), 3);
  EXPECT_FALSE(run.display.poll_key());  // the keys are gone
}

TEST(Timeline, KeyDuringAWaitEndsAfterThatFrame) {
  TimelineRun run;
  run.display.schedule_key(250);  // during the hold's 500 retraces
  run.entries({1, hold, 2, exit_program});
  EXPECT_EQ(calls, (std::vector<std::string>{"s1", "hold"}));
  EXPECT_EQ(run.display.retraces, 502);  // frame 1, the hold, frame 2's tail
}

TEST(Timeline, FrameTailClearsTheLetterboxOfTheDrawPage) {
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  show->page_a.bytes.fill(7);
  run_frame_tail(*show);
  for (int position : {0, 6399, 57600, 63999}) EXPECT_EQ(show->page_a.bytes[position], 0) << position;
  for (int position : {6400, 57599, 64000, 65535}) EXPECT_EQ(show->page_a.bytes[position], 7) << position;
}

// Keeps every period's image.
class Recorder : public PeriodSink {
 public:
  void period_image(const PeriodImage& image) override {
    periods.push_back(image.period);
    first_pixel.push_back(image.pixels[0]);
    red0.push_back(image.dac[0]);
  }
  std::vector<std::uint32_t> periods;
  std::vector<int> first_pixel, red0;
};

TEST(Capture, ImageIsTakenAtThePeriodsFirstPresentOrAtItsEnd) {
  Recorder recorder;
  HeadlessDisplay display(&recorder);
  auto page = std::make_unique<ImagePage>();
  display.set_video_mode(0x13);
  // Period 0: two presents; the image is the first one's, palette as then.
  page->bytes[0] = 1;
  display.dac_select(0);
  display.dac_write(10);
  display.present(*page);
  page->bytes[0] = 2;
  display.dac_select(0);
  display.dac_write(11);
  display.present(*page);
  display.wait_retrace();
  // Period 1: no present; the image is the screen at its end, palette included.
  display.dac_select(0);
  display.dac_write(64 + 12);  // only the low 6 bits count
  display.wait_retrace();
  // Period 2: a present, then mode 3: nothing after it is shown.
  page->bytes[0] = 3;
  display.present(*page);
  display.set_video_mode(3);
  display.wait_retrace();
  EXPECT_EQ(recorder.periods, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(recorder.first_pixel, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(recorder.red0, (std::vector<int>{10, 12, 12}));
}

TEST(Capture, DacIndexAdvancesAfterBlueAndWrapsAt255) {
  HeadlessDisplay display;
  display.dac_select(255);
  for (int level : {1, 2, 3, 4, 5, 6}) display.dac_write(static_cast<std::uint8_t>(level));
  EXPECT_EQ(display.dac()[765], 1);
  EXPECT_EQ(display.dac()[767], 3);
  EXPECT_EQ(display.dac()[0], 4);
  EXPECT_EQ(display.dac()[2], 6);
}

TEST(Capture, KeyAtPeriodZeroIsPendingAtProgramStart) {
  HeadlessDisplay display;
  display.schedule_key(0);
  EXPECT_TRUE(display.poll_key());
  display.schedule_key(2);
  display.wait_retrace();
  EXPECT_FALSE(display.poll_key());
  display.wait_retrace();
  EXPECT_TRUE(display.poll_key());
}

}  // namespace
}  // namespace retrace
