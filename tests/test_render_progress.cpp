/*
 * Checks the progress display, from the text of a single line to the bytes that reach the stream.
 * The formatting functions are called directly with fixed numbers. The drawing tests go through
 * run_progress, which plays 1000 updates into a memory stream and returns what was written, so
 * that carriage returns and escape codes can be searched for.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/progress.h"

namespace retrace {
namespace {

TEST(Progress, LineShowsDoneTotalPercentSpeedAndTimeLeft) {
  struct Case {
    std::uint32_t done, total;
    double seconds;
    const char* line;
  };
  const Case cases[] = {
      {0, 5956, 0.0, "[........................]  0/5956    0.0%"},
      {1000, 4000, 2.0, "[######..................]  1000/4000   25.0%  500 periods/s  0:06 left"},
      {5956, 5956, 4.0, "[########################]  5956/5956  100.0%  1489 periods/s  0:00 left"},
      {30, 31, 0.5, "[#######################.]  30/31   96.8%  60 periods/s  0:00 left"},
      {10, 5956, 1.0, "[........................]  10/5956    0.2%  10 periods/s  9:55 left"},
  };
  // The bar has 24 cells and rounds down: 30 of 31 gives 23.2, so 23 are filled. Time left is
  // rounded to the nearest second: 5946 periods at 10 a second take 594.6 s, shown as 9:55.
  for (const Case& c : cases) EXPECT_EQ(progress_line(c.done, c.total, c.seconds), c.line);
}

TEST(Progress, SizesAndClockTimes) {
  EXPECT_EQ(format_size(812), "812 bytes");
  EXPECT_EQ(format_size(65536), "64.0 KB");
  EXPECT_EQ(format_size(5465169), "5.2 MB");
  EXPECT_EQ(format_size(1610612736), "1.5 GB");
  EXPECT_EQ(format_clock(7), "0:07");
  EXPECT_EQ(format_clock(754), "12:34");
  EXPECT_EQ(format_clock(3723), "1:02:03");
}

std::string run_progress(bool enabled) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  {
    Progress progress(enabled, 1000, out);
    // Far faster than a tenth of a second: only the first and the last
    // count are drawn.
    for (std::uint32_t done = 1; done <= 1000; ++done) progress.update(done);
    progress.finish("retrace: done");
  }
  // text and size are sure to be up to date only after a flush or close, so the stream is closed
  // before they are read. The buffer is then ours to free.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(Progress, RedrawsInPlaceAtMostTenTimesASecondThenSummarises) {
  const std::string shown = run_progress(true);
  std::size_t redraws = 0;
  // The summary's \r is followed by an escape code and not by a bracket, so it does not count as a
  // redraw.
  for (std::size_t at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1)) ++redraws;
  EXPECT_EQ(redraws, 2u) << shown;
  EXPECT_NE(shown.find("\r[#"), std::string::npos);
  EXPECT_NE(shown.find("1000/1000"), std::string::npos);
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << "one line break, after the summary";
  EXPECT_NE(shown.find("\r\033[Kretrace: done\n"), std::string::npos) << shown;
}

TEST(Progress, DisabledDrawsNothing) { EXPECT_EQ(run_progress(false), ""); }

}  // namespace
}  // namespace retrace
