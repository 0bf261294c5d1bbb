// What --stats reports of what a display showed, driven by the presentation
// policy on simulated displays. The expected figures follow from the rates:
// at 60 Hz one period in seven is never shown (10 a second); at 120 Hz two
// periods in seven get one refresh, the rest two (20 uneven steps a second);
// at 144 Hz four periods a second get three; at 140 Hz every period two.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pacing/presentation_report.h"
#include "platform/retrace_grid.h"

namespace retrace {
namespace {

// `seconds` of watching at `hz` under `mode`, every refresh presented:
// the report's summary.
PresentationReport::Summary watch(SyncMode mode, double hz, int seconds) {
  std::vector<TimelineEntry> entries;
  const std::uint32_t periods = static_cast<std::uint32_t>(70 * seconds);
  for (std::uint32_t p = 0; p < periods; ++p) entries.push_back({p, p, retrace_deadline_ns(p), true});
  PresentationReport report;
  for (const TimelineEntry& e : entries) report.entry_due(e);
  const PeriodTimeline timeline{entries.data(), entries.size(), 70};
  PolicyState state;
  const int refreshes = static_cast<int>(hz * seconds);
  std::int64_t begin = 0;
  for (int m = 0; m < refreshes; ++m) {
    const std::int64_t end = std::llround((m + 1) * 1e9 / hz);
    const RefreshPlan plan = plan_refresh(mode, timeline, {begin, end}, hz, state);
    report.presented(plan, begin + 2'000'000, 1);
    begin = end;
  }
  report.finish(begin);
  return report.summary();
}

TEST(PresentationReport, CountsTheRefreshesEachPeriodWasShownFor) {
  struct Case {
    double hz;
    int usual;
    double never_shown_a_second, uneven_a_second;
  };
  const Case cases[] = {
      {60, 1, 10, 10},
      {120, 2, 0, 20},
      {144, 2, 0, 4},
      {140, 2, 0, 0},
      {70, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    const PresentationReport::Summary s = watch(SyncMode::even, c.hz, 20);
    EXPECT_EQ(s.usual, c.usual);
    // The periods at the very end never had their turn and are left out.
    EXPECT_NEAR(static_cast<double>(s.pictures), 1400, 3);
    EXPECT_NEAR(s.play_seconds, 20, 0.05);
    EXPECT_NEAR(static_cast<double>(s.never_shown) / s.play_seconds, c.never_shown_a_second, 0.15);
    EXPECT_NEAR(static_cast<double>(s.uneven) / s.play_seconds, c.uneven_a_second, 0.15);
    // One picture a refresh: the periods' refreshes add up to the refreshes.
    std::uint64_t shown = 0, counted = 0;
    for (std::size_t k = 0; k < s.histogram.size(); ++k) {
      shown += k * s.histogram[k];
      counted += s.histogram[k];
    }
    EXPECT_EQ(counted, s.pictures);
    EXPECT_EQ(shown, s.refreshes);
    EXPECT_NEAR(static_cast<double>(s.refreshes), c.hz * 20, 2 * c.hz / 70 + 1);
    EXPECT_EQ(s.mixed, 0u);
  }
}

TEST(PresentationReport, ABlendShowsEveryPeriodInTheRefreshesItFallsWithin) {
  const PresentationReport::Summary s = watch(SyncMode::blend, 60, 20);
  EXPECT_EQ(s.never_shown, 0u);
  // 70 periods in 60 refreshes: each of the 60 refresh boundaries a second
  // falls within a period, which then shows in two refreshes, but for the
  // 10 that fall on a period's own boundary (the two clocks meet every
  // 1/10 s): 50 periods a second in two refreshes, 20 in one.
  EXPECT_NEAR(static_cast<double>(s.histogram[1]) / s.play_seconds, 20, 0.15);
  EXPECT_NEAR(static_cast<double>(s.histogram[2]) / s.play_seconds, 50, 0.15);
  EXPECT_GT(s.mixed, 1100u);
}

TEST(PresentationReport, PicturesThatNeverReachedTheWindowAreNeverShown) {
  // Periods 0-9 handed in, then 15-20: 11 to 14 were skipped on the way.
  PresentationReport report;
  for (std::uint32_t p = 0; p <= 20; ++p) {
    if (p >= 11 && p <= 14) continue;
    const TimelineEntry e{p, p, retrace_deadline_ns(p), true};
    report.entry_due(e);
    RefreshPlan plan;
    plan.shares[0] = {e, 1.0};
    plan.count = 1;
    report.presented(plan, e.due_ns, 1);
  }
  report.finish(retrace_deadline_ns(21));
  const auto s = report.summary();
  EXPECT_EQ(s.never_shown, 4u);
  EXPECT_EQ(s.histogram[1], 16u) << "0-10 and 15-19; 20 was on screen at the end";
  EXPECT_EQ(s.pictures, 20u);
}

TEST(PresentationReport, FreeReportsEachPresentAgainstItsDeadline) {
  PresentationReport report;
  const std::int64_t late[] = {300'000, 500'000, 100'000, 2'000'000, 400'000, 700'000};
  for (std::uint32_t p = 0; p < 6; ++p) {
    const TimelineEntry e{p, p, retrace_deadline_ns(p), true};
    report.entry_due(e);
    RefreshPlan plan;
    plan.shares[0] = {e, 1.0};
    plan.count = 1;
    report.presented(plan, e.due_ns + late[p], 1);
  }
  report.finish(retrace_deadline_ns(6));
  const auto s = report.summary();
  ASSERT_EQ(s.late_count, 6u);
  EXPECT_EQ(s.late_median_ns, 500'000) << "the median";
  EXPECT_EQ(s.late_worst_ns, 2'000'000);
  const std::vector<std::string> lines = presentation_lines(SyncMode::free, DisplayFinding{}, s);
  bool said = false;
  for (const std::string& line : lines)
    said = said || line.find("presented after each period's deadline: median 0.500 ms, worst 2.000 ms") == 0;
  EXPECT_TRUE(said);
}

TEST(PresentationReport, PausedPicturesAreNotCounted) {
  PresentationReport report;
  const TimelineEntry paused{1, 2997, 0, false};
  report.entry_due(paused);
  RefreshPlan plan;
  plan.shares[0] = {paused, 1.0};
  plan.count = 1;
  for (int i = 0; i < 50; ++i) report.presented(plan, i * 16'000'000, 1);
  report.finish(1'000'000'000);
  EXPECT_EQ(report.summary().pictures, 0u);
}

// The lines with their shorter forms, for a box of text: each form shorter
// than the one before, and the shortest still with the figures that matter
// (the rate, the histogram's counts, the never shown and uneven steps a
// second as the whole line gives them). 60 Hz under each policy, 140 Hz
// under even, free with its deadlines.
TEST(PresentationReport, EachLineHasShorterFormsThatKeepItsFigures) {
  struct Case {
    SyncMode mode;
    double hz;
  };
  for (const Case& c : {Case{SyncMode::even, 60}, Case{SyncMode::blend, 60}, Case{SyncMode::even, 140},
                        Case{SyncMode::free, 60}}) {
    PresentationReport::Summary s = watch(c.mode, c.hz, 4);
    s.late_count = 2;  // 0.1 and 0.2 ms late
    s.late_median_ns = 200'000;
    s.late_worst_ns = 200'000;
    DisplayFinding display;
    display.hz = c.hz;
    display.measured = true;
    display.waits = true;
    display.samples = 100;
    const auto forms = presentation_forms(c.mode, display, s);
    const auto lines = presentation_lines(c.mode, display, s);
    ASSERT_EQ(forms.size(), lines.size());
    std::string what = sync_mode_name(c.mode);
    what += " at " + std::to_string(c.hz);
    for (std::size_t k = 0; k < forms.size(); ++k) {
      ASSERT_GE(forms[k].size(), 2u) << what << ": " << lines[k];
      EXPECT_EQ(forms[k].front(), lines[k]) << what;
      for (std::size_t f = 1; f < forms[k].size(); ++f)
        EXPECT_LT(forms[k][f].size(), forms[k][f - 1].size()) << what << ": " << forms[k][f];
    }
    if (c.mode != SyncMode::free) {
      std::string rate = "display: ";
      rate += c.hz == 60 ? "60.000 Hz" : "140.000 Hz";
      EXPECT_EQ(forms[0].back(), rate) << what;
    }
    std::string histogram = "per period:";
    for (std::size_t b = 0; b < PresentationReport::buckets; ++b) {
      histogram += ' ';
      histogram += std::to_string(b);
      if (b + 1 == PresentationReport::buckets) histogram += '+';
      histogram += ':';
      histogram += std::to_string(s.histogram[b]);
    }
    EXPECT_EQ(forms[2].back(), histogram) << what;
    // "periods never shown: N (X a second); uneven steps: M (Y a second: ..."
    const std::string& whole = lines[3];
    const auto figure = [&](const char* after) {
      const std::size_t from = whole.find('(', whole.find(after)) + 1;
      return whole.substr(from, whole.find(' ', from) - from);
    };
    std::string shortest = "never shown ";
    shortest += figure("never shown: ");
    shortest += "/s, uneven ";
    shortest += figure("uneven steps: ");
    shortest += "/s";
    EXPECT_EQ(forms[3].back(), shortest) << what << ": " << whole;
  }
}

}  // namespace
}  // namespace retrace
