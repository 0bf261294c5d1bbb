#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/transport.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

using Clock = Transport::Clock;
using std::chrono::milliseconds;

constexpr std::uint32_t last = show_last_period;

// Page Up twice while playing reaches the section before: the period has
// moved on from the section's start by the second press.
TEST(Transport, PreviousSectionTwiceWhilePlayingReachesTheOneBefore) {
  const Clock::time_point t0{};
  for (int speed : {0, 2}) {
    Transport transport(last, 3400, false, t0);  // in the section that starts at 3041
    transport.set_speed(speed, t0);
    transport.previous_section(t0 + milliseconds(200));
    EXPECT_EQ(transport.period(), 2435u + 606) << "speed 2^" << speed;
    transport.previous_section(t0 + milliseconds(500));  // 0.3 s later, played on by 21 << speed periods
    EXPECT_EQ(transport.period(), 2441u) << "speed 2^" << speed;
    EXPECT_FALSE(transport.paused());
  }
  // Well into a section, the first press goes to its start.
  Transport transport(last, 3300, false, t0);
  transport.previous_section(t0);
  EXPECT_EQ(transport.period(), 3041u);
}

// Page Up's second: within a second of a section's start (of show time;
// of real time when faster) it goes to the section before, paused or
// playing alike, as documented.
TEST(Transport, PreviousSectionWithinASecondOfTheStartIsTheSameRulePausedAndPlaying) {
  struct Case {
    std::uint32_t from;
    int speed;
    std::uint32_t to;
  };
  // The section from 3041 follows the one from 2441.
  const Case cases[] = {{3041, 0, 2441}, {3041 + 69, 0, 2441}, {3041 + 70, 0, 3041}, {3041 + 279, 2, 2441},
                        {3041 + 280, 2, 3041}, {3041 + 69, -2, 2441}, {3041 + 70, -2, 3041}};
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    for (bool paused : {true, false}) {
      Transport transport(last, c.from, paused, t0);
      transport.set_speed(c.speed, t0);
      transport.previous_section(t0);
      EXPECT_EQ(transport.period(), c.to) << "from " << c.from << " at 2^" << c.speed << (paused ? " paused" : " playing");
      EXPECT_EQ(transport.paused(), paused);
    }
  }
}

// A run that a key ends early: no section after its end, nothing past it.
TEST(Transport, ARunEndedEarlyEndsTheTransportThere) {
  const std::uint32_t short_last = run_last_period({100});  // frame 1, period 2436
  const Clock::time_point t0{};
  Transport transport(short_last, 100, true, t0);
  transport.next_section(t0);
  EXPECT_EQ(transport.period(), 2436u);
  transport.next_section(t0);
  transport.jump(350, t0);
  EXPECT_EQ(transport.period(), short_last);
  transport.toggle_pause(t0);
  EXPECT_EQ(transport.period(), 0u) << "play again from the start";
}

// The play clock: 70 periods a second at 1x; slow speeds hold pictures,
// fast ones skip; playing stops at the last period.
TEST(Transport, ThePlayClockAdvancesByTheSpeed) {
  struct Case {
    int speed;
    int after_ms;
    std::uint32_t period;
  };
  const Case cases[] = {
      {0, 0, 1000},       {0, 14, 1000},      {0, 15, 1001},  {0, 1000, 1070},   {0, 10000, 1700},
      {1, 1000, 1140},    {2, 1000, 1280},    {2, 15, 1004},  {-1, 15, 1000},    {-1, 29, 1001},
      {-4, 228, 1000},    {-4, 229, 1001},    {-4, 1000, 1004}, {0, 100000, last},
  };
  for (const Case& c : cases) {
    const Clock::time_point t0{};
    Transport control(last, 1000, false, t0);
    control.set_speed(c.speed, t0);
    EXPECT_EQ(control.update(t0 + milliseconds(c.after_ms)), c.period) << "speed 2^" << c.speed << " after " << c.after_ms;
  }
  Transport control(last, last - 10, false, Clock::time_point{});
  control.update(Clock::time_point{} + milliseconds(1000));
  EXPECT_TRUE(control.paused()) << "playing stops at the end";
}

TEST(Transport, TheNextChangeIsWhenThePeriodNextMoves) {
  for (int speed : {-4, -2, 0, 2}) {
    const Clock::time_point t0{};
    Transport control(last, 500, false, t0);
    control.set_speed(speed, t0);
    Clock::time_point now = t0 + milliseconds(3);
    for (int i = 0; i < 20; ++i) {
      const std::uint32_t before = control.update(now);
      const Clock::time_point next = control.next_change(now);
      ASSERT_GT(next, now);
      EXPECT_EQ(control.update(next - std::chrono::nanoseconds(1)), before) << "speed 2^" << speed;
      EXPECT_NE(control.update(next), before) << "speed 2^" << speed;
      now = next;
    }
  }
}

TEST(Transport, TimesAreMinutesSecondsAndHundredths) {
  EXPECT_EQ(period_time_text(0), "0:00.00");
  EXPECT_EQ(period_time_text(69), "0:00.98");
  EXPECT_EQ(period_time_text(70), "0:01.00");
  EXPECT_EQ(period_time_text(2997), "0:42.81");
  EXPECT_EQ(period_time_text(4200), "1:00.00");
  EXPECT_EQ(period_time_text(5955), "1:25.07");
  EXPECT_EQ(speed_text(-4), "1/16x");
  EXPECT_EQ(speed_text(2), "4x");
}

}  // namespace
}  // namespace retrace
