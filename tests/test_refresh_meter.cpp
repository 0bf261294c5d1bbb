// The display's refresh as the window finds it from its presents: the rate
// measured where presents wait for the refresh, the reported or assumed rate
// kept by the meter's own clock where they do not.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pacing/refresh_meter.h"

namespace retrace {
namespace {

// Presents that wait for a display of `hz`: each returns at its refresh,
// moved by up to `jitter_ns`; every `skip`-th refresh is missed (0: none).
void present_at(RefreshMeter& meter, double hz, int count, std::int64_t jitter_ns, int skip = 0) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int64_t> jitter(-jitter_ns, jitter_ns);
  for (int m = 0, shown = 0; shown < count; ++m) {
    if (skip != 0 && m % skip == skip - 1) continue;
    const bool consecutive = skip == 0 || m % skip != 0;
    meter.presented(5'000'000'000 + std::llround(m * 1e9 / hz) + jitter(random), consecutive);
    ++shown;
  }
}

TEST(RefreshMeter, MeasuresTheRateOfPresentsThatWaitForTheRefresh) {
  struct Case {
    double reported, real;
  };
  // Displays report whole rates: 60 for 59.94 Hz, or nothing at all.
  const Case cases[] = {{60, 60000.0 / 1001.0}, {0, 144}, {60, 60}, {75, 74.97}, {240, 239.76}};
  for (const Case& c : cases) {
    for (std::int64_t jitter : {std::int64_t{0}, std::int64_t{800'000}}) {
      SCOPED_TRACE(std::to_string(c.real) + " Hz, jitter " + std::to_string(jitter));
      RefreshMeter meter;
      meter.reset(c.reported, true, 0);
      present_at(meter, c.real, 600, std::min<std::int64_t>(jitter, std::llround(1.5e8 / c.real)));
      EXPECT_TRUE(meter.waits());
      ASSERT_TRUE(meter.measured());
      EXPECT_NEAR(meter.hz(), c.real, c.real * 1e-4);
      EXPECT_EQ(meter.reported_hz(), c.reported);
    }
  }
}

TEST(RefreshMeter, AMissedRefreshNowAndThenIsTakenForTwo) {
  RefreshMeter meter;
  meter.reset(60, true, 0);
  present_at(meter, 60000.0 / 1001.0, 600, 300'000, 7);
  ASSERT_TRUE(meter.measured());
  EXPECT_NEAR(meter.hz(), 60000.0 / 1001.0, 0.005);
}

TEST(RefreshMeter, PresentsThatComeBackAtOnceKeepToTheReportedRate) {
  // A driver that ignores the swap interval: presents a millisecond apart.
  for (const double reported : {75.0, 0.0}) {
    RefreshMeter meter;
    meter.reset(reported, true, 0);
    for (int i = 0; i < 20; ++i) meter.presented(1'000'000 * (i + 1), true);
    EXPECT_FALSE(meter.waits());
    EXPECT_FALSE(meter.measured());
    EXPECT_EQ(meter.hz(), reported > 0 ? reported : RefreshMeter::assumed_hz);
  }
}

TEST(RefreshMeter, ItsOwnClockTicksAtTheRateFromWhereItStarted) {
  RefreshMeter meter;
  meter.reset(50, false, 1'000'000);
  EXPECT_FALSE(meter.waits());
  EXPECT_EQ(meter.next_refresh(1'000'000), 21'000'000) << "the next tick, not the one now";
  EXPECT_EQ(meter.next_refresh(20'999'999), 21'000'000);
  EXPECT_EQ(meter.next_refresh(1'000'000'000), 1'001'000'000);
  meter.presented(30'000'000, true);
  EXPECT_EQ(meter.next_refresh(30'000'000), 41'000'000) << "presents do not move the clock";
}

TEST(RefreshMeter, WithWaitingPresentsTheNextRefreshIsTheOneAfterTheLastPresent) {
  RefreshMeter meter;
  meter.reset(100, true, 0);
  present_at(meter, 100, 100, 0);
  const std::int64_t last = 5'000'000'000 + 99 * 10'000'000;
  EXPECT_EQ(meter.next_refresh(last + 1'000'000), last + 10'000'000);
  EXPECT_EQ(meter.next_refresh(last + 12'000'000), last + 20'000'000) << "one missed: the one after";
}

TEST(RefreshMeter, ARateNoDisplayHasIsTakenForNone) {
  RefreshMeter meter;
  meter.reset(5000, false, 0);
  EXPECT_EQ(meter.reported_hz(), 0);
  EXPECT_EQ(meter.hz(), RefreshMeter::assumed_hz);
}

}  // namespace
}  // namespace retrace
