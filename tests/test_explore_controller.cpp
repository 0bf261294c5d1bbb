/*
 * Drives ExploreController with key presses and made-up times, and checks the period it shows,
 * whether it is paused and its speed. Key presses change that state or return an action for the
 * window to carry out. While playing, update works out the period from the time passed, and
 * next_change tells when it will move again. Every time point is passed in, so the results do not
 * depend on how fast the test runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/explore_controller.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

using Clock = ExploreController::Clock;
using std::chrono::milliseconds;

constexpr std::uint32_t last = show_last_period;

// Shift shortens a jump with the arrow keys from five seconds to one.
struct Press {
  Key key;
  bool shift = false;
};

// What the keys do to the transport, from a paused start, with no time
// passing: the period, paused or playing, and the speed afterwards.
TEST(ExploreController, KeysMoveTheTransportAsPlayersDo) {
  struct Case {
    const char* name;
    std::uint32_t start;
    bool paused;
    std::vector<Press> keys;
    std::uint32_t period;
    bool paused_after;
    int speed;
  };
  // Steps pause the transport, but jumps leave it playing or paused as it was. The section starts
  // used here are 2436, 2441 and 3041 (2435 + 606). Page up from 3100 therefore lands on 3041, the
  // start of the section it is in, and from 3041 on 2441. The expected speed is a power of two,
  // held between -4 and 2 however often the key is pressed.
  const Case cases[] = {
      {"three steps back", 3000, true, {{Key::comma}, {Key::comma}, {Key::comma}}, 2997, true, 0},
      {"a step pauses", 3000, false, {{Key::period}}, 3001, true, 0},
      {"no step before the first period", 0, true, {{Key::comma}}, 0, true, 0},
      {"no step past the last", last, true, {{Key::period}}, last, true, 0},
      {"five seconds on and one back", 1000, true, {{Key::right}, {Key::left, true}}, 1000 + 350 - 70, true, 0},
      {"a jump keeps playing", 1000, false, {{Key::left}}, 650, false, 0},
      {"jumps stop at the ends", 100, true, {{Key::left}, {Key::end}, {Key::right}}, last, true, 0},
      {"home and end", 2000, false, {{Key::end}, {Key::home}}, 0, false, 0},
      {"next section from the boot", 5, true, {{Key::page_down}}, 2436, true, 0},
      {"next section twice", 2436, true, {{Key::page_down}, {Key::page_down}}, 2435 + 606, true, 0},
      {"previous goes to the section's start first", 3100, true, {{Key::page_up}}, 2435 + 606, true, 0},
      {"then to the one before", 2435 + 606, true, {{Key::page_up}}, 2441, true, 0},
      {"after the last section, the end", 5900, true, {{Key::page_down}}, last, true, 0},
      {"space plays", 10, true, {{Key::space}}, 10, false, 0},
      {"space at the end plays from the start", last, true, {{Key::space}}, 0, false, 0},
      {"speeds stop at 4x", 0, true, {{Key::right_bracket}, {Key::right_bracket}, {Key::right_bracket}}, 0, true, 2},
      {"and at 1/16x", 0, true, std::vector<Press>(6, Press{Key::left_bracket}), 0, true, -4},
      {"backspace is 1x", 0, true, {{Key::left_bracket}, {Key::left_bracket}, {Key::backspace}}, 0, true, 0},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    ExploreController control(last, c.start, c.paused, t0);
    // Every press comes at t0, so the cases that are playing move by their keys alone and not by
    // the clock.
    for (const Press& p : c.keys) control.press(p.key, p.shift, t0);
    EXPECT_EQ(control.period(), c.period) << c.name;
    EXPECT_EQ(control.paused(), c.paused_after) << c.name;
    EXPECT_EQ(control.speed(), c.speed) << c.name;
  }
}

// A run that a key ends early: no section after its end, nothing past it.
TEST(ExploreController, ARunEndedEarlyEndsTheTransportThere) {
  const std::uint32_t short_last = run_last_period({100});  // frame 1, period 2436
  ExploreController control(short_last, 100, true, Clock::time_point{});
  control.press(Key::page_down, false, Clock::time_point{});
  EXPECT_EQ(control.period(), 2436u);
  // In the full show this press would go on to 2441. Here neither it nor the five-second jump
  // after it may pass the shorter end.
  control.press(Key::page_down, false, Clock::time_point{});
  control.press(Key::right, false, Clock::time_point{});
  EXPECT_EQ(control.period(), short_last);
  control.press(Key::space, false, Clock::time_point{});
  EXPECT_EQ(control.period(), 0u) << "play again from the start";
}

TEST(ExploreController, KeysThatAskTheWindowForSomething) {
  const std::pair<Key, ExploreController::Action> cases[] = {
      {Key::s, ExploreController::Action::save_picture},   {Key::i, ExploreController::Action::toggle_info},
      {Key::tab, ExploreController::Action::toggle_inspector}, {Key::f, ExploreController::Action::toggle_fullscreen},
      {Key::c, ExploreController::Action::cycle_look},     {Key::q, ExploreController::Action::quit},
      {Key::escape, ExploreController::Action::quit},      {Key::x, ExploreController::Action::none},
  };
  // One controller takes all the keys, quit among them: press reports the request and the
  // controller stays usable.
  ExploreController control(last, 100, true, Clock::time_point{});
  for (const auto& [key, action] : cases) EXPECT_EQ(control.press(key, false, Clock::time_point{}), action);
  EXPECT_EQ(control.period(), 100u);  // none of them moves
}

// The play clock: 70 periods a second at 1x; slow speeds hold pictures,
// fast ones skip; playing stops at the last period.
TEST(ExploreController, ThePlayClockAdvancesByTheSpeed) {
  struct Case {
    int speed;
    int after_ms;
    std::uint32_t period;
  };
  // The period is 1000 plus the whole part of ms * 70 * 2^speed / 1000. At 1x, 14 ms gives 0.98
  // and stays, while 15 ms gives 1.05 and moves on one. At 1/16x, 228 ms gives 0.9975 and 229 ms
  // gives 1.002. The final case would reach 8000 and is held at the last period.
  const Case cases[] = {
      {0, 0, 1000},       {0, 14, 1000},      {0, 15, 1001},  {0, 1000, 1070},   {0, 10000, 1700},
      {1, 1000, 1140},    {2, 1000, 1280},    {2, 15, 1004},  {-1, 15, 1000},    {-1, 29, 1001},
      {-4, 228, 1000},    {-4, 229, 1001},    {-4, 1000, 1004}, {0, 100000, last},
  };
  for (const Case& c : cases) {
    const Clock::time_point t0{};
    ExploreController control(last, 1000, false, t0);
    // The speed is set at the starting time, so no time has been played at 1x before it applies.
    control.set_speed(c.speed, t0);
    EXPECT_EQ(control.update(t0 + milliseconds(c.after_ms)), c.period) << "speed 2^" << c.speed << " after " << c.after_ms;
  }
  ExploreController control(last, last - 10, false, Clock::time_point{});
  // Ten periods last about 143 ms, so one second runs well past the end. The update itself does
  // the pausing, with no key pressed.
  control.update(Clock::time_point{} + milliseconds(1000));
  EXPECT_TRUE(control.paused()) << "playing stops at the end";
}

TEST(ExploreController, TheNextChangeIsWhenThePeriodNextMoves) {
  for (int speed : {-4, -2, 0, 2}) {
    const Clock::time_point t0{};
    ExploreController control(last, 500, false, t0);
    control.set_speed(speed, t0);
    // The first question comes 3 ms in, between two changes; the later ones are asked exactly at a
    // change.
    Clock::time_point now = t0 + milliseconds(3);
    for (int i = 0; i < 20; ++i) {
      const std::uint32_t before = control.update(now);
      const Clock::time_point next = control.next_change(now);
      // The next change must lie strictly ahead, or a caller that sleeps until then would wake at
      // once, over and over.
      ASSERT_GT(next, now);
      // A period at 1x lasts 14,285,714.29 ns, which is no whole number, so the answer has to be
      // rounded up: one nanosecond earlier still shows the old period, and the moment itself shows
      // the new one.
      EXPECT_EQ(control.update(next - std::chrono::nanoseconds(1)), before) << "speed 2^" << speed;
      EXPECT_NE(control.update(next), before) << "speed 2^" << speed;
      now = next;
    }
  }
}

TEST(ExploreController, TimesAreMinutesSecondsAndHundredths) {
  EXPECT_EQ(period_time_text(0), "0:00.00");
  // Hundredths are cut off, not rounded: 69 / 70 is 0.9857 and shows as 98. Likewise 5955 / 70 is
  // 85.071 seconds, shown as 1:25.07.
  EXPECT_EQ(period_time_text(69), "0:00.98");
  EXPECT_EQ(period_time_text(70), "0:01.00");
  EXPECT_EQ(period_time_text(2997), "0:42.81");
  EXPECT_EQ(period_time_text(4200), "1:00.00");
  EXPECT_EQ(period_time_text(5955), "1:25.07");
  EXPECT_EQ(ExploreController::speed_text(-4), "1/16x");
  EXPECT_EQ(ExploreController::speed_text(2), "4x");
}

}  // namespace
}  // namespace retrace
