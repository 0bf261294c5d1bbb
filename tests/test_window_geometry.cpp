// The window's pure parts: where the 4:3 picture goes in a window, and the
// 70 Hz retrace grid that paces the show.
#include <gtest/gtest.h>

#include <cstdlib>

#include "window/sdl_window.h"

namespace retrace {
namespace {

struct LetterboxCase {
  int window_w, window_h;
  ScreenRect expected;
};

TEST(LetterboxRect, FitsTheLargestCentredFourByThreePicture) {
  const LetterboxCase cases[] = {
      {640, 480, {0, 0, 640, 480}},        // 4:3 already: no bars
      {960, 720, {0, 0, 960, 720}},
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {800, 300, {200, 0, 400, 300}},
      {1366, 768, {171, 0, 1024, 768}},
      {1365, 768, {170, 0, 1024, 768}},    // odd slack: the extra pixel goes right
      {1000, 1000, {0, 125, 1000, 750}},   // tall: bars above and below
      {1280, 1024, {0, 32, 1280, 960}},
      {320, 200, {26, 0, 267, 200}},       // 266.67 columns round to 267
      {641, 480, {0, 0, 640, 480}},
      {1, 1, {0, 0, 1, 1}},
      {0, 480, {0, 0, 0, 0}},              // a window with no area shows nothing
      {640, 0, {0, 0, 0, 0}},
  };
  for (const LetterboxCase& c : cases) {
    EXPECT_EQ(letterbox_rect(c.window_w, c.window_h), c.expected) << c.window_w << "x" << c.window_h;
  }
}

TEST(LetterboxRect, EverySizeStaysInsideCentredAndTouchesTwoEdges) {
  for (int w = 1; w <= 400; w += 3) {
    for (int h = 1; h <= 400; h += 7) {
      const ScreenRect r = letterbox_rect(w, h);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, w);
      ASSERT_LE(r.y + r.h, h);
      // Centred: the bars on the two sides differ by at most a pixel.
      ASSERT_LE(std::abs((w - r.w - r.x) - r.x), 1) << w << "x" << h;
      ASSERT_LE(std::abs((h - r.h - r.y) - r.y), 1) << w << "x" << h;
      // As large as it can be: it spans the window one way.
      ASSERT_TRUE(r.w == w || r.h == h) << w << "x" << h;
      // 4:3 to within the rounding of one side to whole pixels.
      ASSERT_LE(std::abs(3 * r.w - 4 * r.h), 3) << w << "x" << h;
    }
  }
}

TEST(RetraceGrid, DeadlinesAreWholeSecondsEverySeventyRetraces) {
  EXPECT_EQ(retrace_deadline_ns(0), 0);
  EXPECT_EQ(retrace_deadline_ns(1), 14'285'714);  // 1/70 s, rounded down
  EXPECT_EQ(retrace_deadline_ns(70), 1'000'000'000);
  EXPECT_EQ(retrace_deadline_ns(5'950), 85'000'000'000);  // 85 s show: no drift
  EXPECT_EQ(retrace_deadline_ns(5'955), 85'071'428'571);
  EXPECT_EQ(retrace_deadline_ns(70 * 86'400), 86'400'000'000'000);  // a day
  // Each period is 1/70 s to within the nanosecond, and they never add up wrong.
  for (std::int64_t n = 0; n < 20'000; ++n) {
    const std::int64_t period = retrace_deadline_ns(n + 1) - retrace_deadline_ns(n);
    ASSERT_TRUE(period == 14'285'714 || period == 14'285'715) << n;
  }
}

struct NextRetraceCase {
  std::int64_t elapsed_ns, last, expected;
};

TEST(RetraceGrid, AWaitEndsAtTheFirstRetraceStillToCome) {
  const NextRetraceCase cases[] = {
      {0, 0, 1},                      // the first wait ends 1/70 s after the start
      {5'000'000, 0, 1},              // on time
      {14'285'713, 0, 1},             // a nanosecond before the edge
      {14'285'714, 0, 2},             // on the edge: the next one
      {14'285'714, 1, 2},             // back-to-back waits: one period each
      {30'000'000, 0, 3},             // late: retraces 1 and 2 have passed
      {1'000'000'001, 10, 71},        // very late: back onto the grid, not catching up
      {71'000'000, 5, 6},             // woke a little before retrace 5 was due: still 6
      {85'000'000'000, 5'950, 5'951},
  };
  for (const NextRetraceCase& c : cases) {
    EXPECT_EQ(next_retrace(c.elapsed_ns, c.last), c.expected) << c.elapsed_ns << " after " << c.last;
  }
}

TEST(RetraceGrid, NextRetraceIsTheFirstDeadlineAfterNow) {
  for (std::int64_t elapsed = 0; elapsed < 3'000'000'000; elapsed += 999'983) {
    const std::int64_t n = next_retrace(elapsed, 0);
    ASSERT_LE(retrace_deadline_ns(n - 1), elapsed) << elapsed;
    ASSERT_GT(retrace_deadline_ns(n), elapsed) << elapsed;
  }
}

}  // namespace
}  // namespace retrace
