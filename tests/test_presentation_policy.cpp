// The presentation policy against simulated displays: refresh clocks at the
// common rates, steady and with jitter, over the show's 70 Hz grid. The
// expected periods and weights are worked out here from the definitions:
// the period due when a refresh begins; each period's share of the time a
// refresh covers; at a whole multiple, every period for the same number of
// refreshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "pacing/presentation_policy.h"
#include "platform/retrace_grid.h"

namespace retrace {
namespace {

// The watching timeline: period p due at the grid's deadline p.
std::vector<TimelineEntry> grid_timeline(std::uint32_t periods, std::uint32_t first = 0) {
  std::vector<TimelineEntry> entries;
  for (std::uint32_t p = first; p < first + periods; ++p)
    entries.push_back({p, p, retrace_deadline_ns(p), true});
  return entries;
}

// A display's refresh times: refresh m at m / hz from `start`, each moved by
// up to `jitter_ns` either way.
std::vector<std::int64_t> refresh_times(double hz, int count, std::int64_t start, std::int64_t jitter_ns,
                                        unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> jitter(-jitter_ns, jitter_ns);
  std::vector<std::int64_t> times;
  for (int m = 0; m <= count; ++m)
    times.push_back(start + std::llround(m * 1e9 / hz) + (jitter_ns > 0 ? jitter(random) : 0));
  return times;
}

// The period due at `t` on the grid: the last whose deadline is at or before.
std::uint32_t due_at(std::int64_t t) {
  std::int64_t p = t * retraces_per_second / ns_per_second;
  while (retrace_deadline_ns(p + 1) <= t) ++p;
  while (p > 0 && retrace_deadline_ns(p) > t) --p;
  return static_cast<std::uint32_t>(p);
}

// Each period's share of [begin, end): the time of it that the period's own
// stretch of the grid covers, over the whole.
std::map<std::uint32_t, double> shares_of(std::int64_t begin, std::int64_t end) {
  std::map<std::uint32_t, double> shares;
  for (std::uint32_t p = due_at(begin); retrace_deadline_ns(p) < end; ++p) {
    const std::int64_t from = std::max(begin, retrace_deadline_ns(p));
    const std::int64_t to = std::min(end, retrace_deadline_ns(p + 1));
    if (to > from) shares[p] = static_cast<double>(to - from) / static_cast<double>(end - begin);
  }
  return shares;
}

struct Played {
  std::vector<RefreshPlan> plans;
  std::vector<std::int64_t> times;
  PolicyState state;
};

Played play(SyncMode mode, const std::vector<TimelineEntry>& entries, double hz, int refreshes, std::int64_t start,
        std::int64_t jitter_ns, double rate = 70) {
  Played r;
  r.times = refresh_times(hz, refreshes, start, jitter_ns);
  const PeriodTimeline timeline{entries.data(), entries.size(), rate};
  for (int m = 0; m < refreshes; ++m)
    r.plans.push_back(plan_refresh(mode, timeline, {r.times[m], r.times[m + 1]}, hz, r.state));
  return r;
}

double weight_sum(const RefreshPlan& plan) {
  double sum = 0;
  for (std::size_t k = 0; k < plan.count; ++k) sum += plan.shares[k].weight;
  return sum;
}

// How many refreshes each period was shown for, leaving out the first and
// last period shown (a run begins and ends part way through them).
std::map<std::uint32_t, int> refreshes_per_period(const Played& r) {
  std::map<std::uint32_t, int> counts;
  for (const RefreshPlan& plan : r.plans) ++counts[plan.main().entry.period];
  if (counts.size() > 2) {
    counts.erase(counts.begin());
    counts.erase(std::prev(counts.end()));
  }
  return counts;
}

struct Clock {
  const char* name;
  double hz;
};
// 59.94 is 60000/1001, as television's 60 Hz is.
constexpr Clock clocks[] = {{"59.94 Hz", 60000.0 / 1001.0}, {"60 Hz", 60}, {"75 Hz", 75},   {"120 Hz", 120},
                            {"140 Hz", 140},               {"144 Hz", 144}, {"165 Hz", 165}, {"240 Hz", 240}};

// A jitter of up to a millisecond, and never more than a fifth of a refresh.
std::int64_t jitter_for(double hz, bool jitter) { return jitter ? std::min<std::int64_t>(1'000'000, std::llround(2e8 / hz)) : 0; }

// 15 s of `mode` at every clock that is no whole multiple of 70 Hz, steady
// and with jitter: `check(played, refreshes)` for each.
template <class Check>
void at_every_other_clock(SyncMode mode, Check&& check) {
  const std::vector<TimelineEntry> entries = grid_timeline(1500);
  for (const Clock& clock : clocks) {
    if (whole_multiple(clock.hz, 70) != 0) continue;
    for (bool jitter : {false, true}) {
      SCOPED_TRACE(std::string(clock.name) + (jitter ? ", with jitter" : ""));
      const int refreshes = static_cast<int>(clock.hz * 15);
      check(play(mode, entries, clock.hz, refreshes, 3'000'000, jitter_for(clock.hz, jitter)), refreshes);
    }
  }
}

TEST(PresentationPolicy, WholeMultiplesWithinHalfAPercent) {
  struct Case {
    double hz, base;
    int multiple;
  };
  const Case cases[] = {
      {70, 70, 1},     {140, 70, 2},   {210, 70, 3},   {280, 70, 4},   {139.4, 70, 2},  {140.6, 70, 2},
      {139.2, 70, 0},  {60, 70, 0},    {120, 70, 0},   {144, 70, 0},   {240, 70, 0},    {35, 70, 0},
      {59.94, 60, 1},  {0, 70, 0},     {140, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(whole_multiple(c.hz, c.base), c.multiple) << c.hz << " Hz against " << c.base;
}

TEST(PresentationPolicy, EvenGivesThePeriodDueAtEachRefreshWhereNoMultipleHolds) {
  at_every_other_clock(SyncMode::even, [](const Played& r, int refreshes) {
    for (int m = 0; m < refreshes; ++m) {
      ASSERT_EQ(r.plans[m].count, 1u) << "refresh " << m;
      EXPECT_FALSE(r.plans[m].locked);
      ASSERT_EQ(r.plans[m].shares[0].entry.period, due_at(r.times[m])) << "refresh " << m;
      ASSERT_EQ(r.plans[m].shares[0].weight, 1.0);
    }
  });
}

TEST(PresentationPolicy, BlendWeighsThePeriodsWithinEachRefreshByTheTimeEachCovers) {
  at_every_other_clock(SyncMode::blend, [](const Played& r, int refreshes) {
    for (int m = 0; m < refreshes; ++m) {
      const RefreshPlan& plan = r.plans[m];
      const std::map<std::uint32_t, double> expected = shares_of(r.times[m], r.times[m + 1]);
      ASSERT_EQ(plan.count, expected.size()) << "refresh " << m;
      EXPECT_NEAR(weight_sum(plan), 1.0, 1e-12) << "refresh " << m;
      std::size_t k = 0;
      for (const auto& [period, share] : expected) {
        ASSERT_EQ(plan.shares[k].entry.period, period) << "refresh " << m << ", share " << k;
        ASSERT_NEAR(plan.shares[k].weight, share, 1e-12) << "refresh " << m << ", period " << period;
        ++k;
      }
    }
  });
}

TEST(PresentationPolicy, AtAWholeMultipleEveryPeriodGetsTheSameNumberOfRefreshes) {
  const std::vector<TimelineEntry> entries = grid_timeline(1500);
  for (const double hz : {70.0, 140.0, 210.0, 280.0}) {
    const int multiple = static_cast<int>(hz / 70);
    for (const std::int64_t phase : {std::int64_t{0}, std::int64_t{2'000'000}, retrace_deadline_ns(1) / 2}) {
      for (bool jitter : {false, true}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz, phase " + std::to_string(phase) + (jitter ? ", with jitter" : ""));
        const int refreshes = static_cast<int>(hz * 15);
        // Jitter up to a sixth of a period, 2.4 ms: far more than a display's.
        const Played r = play(SyncMode::even, entries, hz, refreshes, phase, jitter ? 2'400'000 / multiple : 0);
        std::uint32_t last = r.plans[0].main().entry.period;
        for (int m = 0; m < refreshes; ++m) {
          const RefreshPlan& plan = r.plans[m];
          ASSERT_TRUE(plan.locked);
          ASSERT_EQ(plan.count, 1u);
          EXPECT_EQ(plan.shares[0].weight, 1.0);
          const std::uint32_t shown = plan.shares[0].entry.period;
          ASSERT_TRUE(shown == last || shown == last + 1) << "refresh " << m << ": " << last << " then " << shown;
          // Never far from the period due: the count follows the clock.
          ASSERT_LE(std::abs(static_cast<int>(shown) - static_cast<int>(due_at(r.times[m]))), 1) << "refresh " << m;
          last = shown;
        }
        const auto counts = refreshes_per_period(r);
        EXPECT_GE(counts.size(), 1000u);
        for (const auto& [period, count] : counts) ASSERT_EQ(count, multiple) << "period " << period;
        EXPECT_EQ(r.state.corrections, 0u);
      }
    }
  }
}

TEST(PresentationPolicy, BlendEqualsEvenAtWholeMultiples) {
  const std::vector<TimelineEntry> entries = grid_timeline(1500);
  for (const double hz : {140.0, 210.0}) {
    for (bool jitter : {false, true}) {
      SCOPED_TRACE(std::to_string(hz) + (jitter ? " Hz, with jitter" : " Hz"));
      const int refreshes = static_cast<int>(hz * 10);
      const Played even = play(SyncMode::even, entries, hz, refreshes, 1'000'000, jitter_for(hz, jitter));
      const Played blend = play(SyncMode::blend, entries, hz, refreshes, 1'000'000, jitter_for(hz, jitter));
      for (int m = 0; m < refreshes; ++m) {
        ASSERT_EQ(blend.plans[m].count, 1u) << "refresh " << m;
        ASSERT_EQ(blend.plans[m].shares[0].entry.period, even.plans[m].shares[0].entry.period) << "refresh " << m;
        ASSERT_EQ(blend.plans[m].shares[0].weight, 1.0);
      }
    }
  }
}

TEST(PresentationPolicy, EveryPlanOfEveryPolicyAndClockWeighsOne) {
  const std::vector<TimelineEntry> entries = grid_timeline(1500);
  for (SyncMode mode : {SyncMode::even, SyncMode::blend, SyncMode::free}) {
    for (const Clock& clock : clocks) {
      for (bool jitter : {false, true}) {
        const Played r = play(mode, entries, clock.hz, static_cast<int>(clock.hz * 5), 500'000, jitter_for(clock.hz, jitter));
        for (const RefreshPlan& plan : r.plans) {
          ASSERT_GE(plan.count, 1u);
          ASSERT_NEAR(weight_sum(plan), 1.0, 1e-12) << sync_mode_name(mode) << " at " << clock.name;
          for (std::size_t k = 0; k < plan.count; ++k) ASSERT_GT(plan.shares[k].weight, 0.0);
        }
      }
    }
  }
}

TEST(PresentationPolicy, FreeShowsThePeriodDueEvenAtAWholeMultiple) {
  const std::vector<TimelineEntry> entries = grid_timeline(500);
  const Played r = play(SyncMode::free, entries, 140, 600, 1'000'000, 300'000);
  for (int m = 0; m < 600; ++m) {
    ASSERT_FALSE(r.plans[m].locked);
    ASSERT_EQ(r.plans[m].shares[0].entry.period, due_at(r.times[m])) << "refresh " << m;
  }
}

TEST(PresentationPolicy, AClockHalfAPercentOffRepeatsOrLeavesOutARefreshAsItDrifts) {
  // 139.5 Hz against 140: the display falls behind by half a refresh a
  // second, so about one period every two seconds is shown once, the rest
  // twice, and the picture shown stays within a period of the one due.
  const std::vector<TimelineEntry> entries = grid_timeline(1500);
  for (bool jitter : {false, true}) {
    SCOPED_TRACE(jitter ? "with jitter" : "steady");
    const int refreshes = static_cast<int>(139.5 * 20);
    const Played r = play(SyncMode::even, entries, 139.5, refreshes, 0, jitter ? 500'000 : 0);
    int uneven = 0;
    for (const auto& [period, count] : refreshes_per_period(r)) {
      ASSERT_TRUE(count == 1 || count == 2 || count == 3) << "period " << period << ": " << count;
      uneven += count != 2;
    }
    EXPECT_GE(uneven, 8);
    EXPECT_LE(uneven, 12) << "0.5 refreshes a second for 20 s";
    for (int m = 0; m < refreshes; ++m)
      ASSERT_LE(std::abs(static_cast<int>(r.plans[m].main().entry.period) - static_cast<int>(due_at(r.times[m]))), 1)
          << "refresh " << m;
  }
}

TEST(PresentationPolicy, FastPlayAtAWholeMultipleOfTheRefreshStepsEvenly) {
  // Pictures coming due 140 times a second on a 70 Hz display: every
  // second one, whatever the jitter.
  std::vector<TimelineEntry> entries;
  for (std::uint32_t i = 0; i < 3000; ++i) entries.push_back({i, 2 * i, std::llround(i * 1e9 / 140), true});
  for (bool jitter : {false, true}) {
    const Played r = play(SyncMode::even, entries, 70, 1000, 1'000'000, jitter ? 1'500'000 : 0, 140);
    // From the second step: the first refresh may begin before the first
    // picture, whose place it then takes.
    for (int m = 2; m < 1000; ++m) {
      ASSERT_TRUE(r.plans[m].locked);
      ASSERT_EQ(r.plans[m].main().entry.id, r.plans[m - 1].main().entry.id + 2) << "refresh " << m;
    }
  }
}

TEST(PresentationPolicy, PausedTheNewestPictureShowsUnmixed) {
  // Explore mode paused at 2997, then a step: due when it was made.
  const std::vector<TimelineEntry> entries = {{1, 2997, 1'000'000'000, false}, {2, 2998, 2'000'000'000, false}};
  const PeriodTimeline timeline{entries.data(), entries.size(), 0};
  for (SyncMode mode : {SyncMode::even, SyncMode::blend, SyncMode::free}) {
    PolicyState state;
    const RefreshPlan before = plan_refresh(mode, timeline, {1'990'000'000, 2'006'666'667}, 60, state);
    const RefreshPlan after = plan_refresh(mode, timeline, {2'006'666'667, 2'023'333'333}, 60, state);
    ASSERT_EQ(before.count, 1u);
    EXPECT_EQ(before.shares[0].entry.period, 2997u) << sync_mode_name(mode);
    ASSERT_EQ(after.count, 1u);
    EXPECT_EQ(after.shares[0].entry.period, 2998u) << sync_mode_name(mode);
  }
}

TEST(PresentationPolicy, ALockedCountFollowsASeekAtOnce) {
  // Periods 0-699 from time 0, then a seek: 3000 onwards from 10 s.
  std::vector<TimelineEntry> entries = grid_timeline(700);
  for (std::uint32_t k = 0; k < 700; ++k)
    entries.push_back({700 + k, 3000 + k, 10'000'000'000 + retrace_deadline_ns(k), k > 0});
  const Played r = play(SyncMode::even, entries, 140, 140 * 20, 0, 0);
  for (int m = 0; m < 140 * 20; ++m) {
    const std::int64_t t = r.times[m];
    const std::uint32_t due = t < 10'000'000'000 ? std::min<std::uint32_t>(due_at(t), 699) : 3000 + due_at(t - 10'000'000'000);
    ASSERT_LE(std::abs(static_cast<int>(r.plans[m].main().entry.period) - static_cast<int>(due)), 1) << "refresh " << m;
  }
}

TEST(PresentationPolicy, ARefreshOverManyPicturesTakesEveryFewAndStillWeighsOne) {
  // 4x play skips periods at 70 changes a second, so many pictures a refresh
  // come only from a faster timeline: 560 a second on a 24 Hz display.
  std::vector<TimelineEntry> entries;
  for (std::uint32_t i = 0; i < 2000; ++i) entries.push_back({i, i, std::llround(i * 1e9 / 560), true});
  const Played r = play(SyncMode::blend, entries, 24, 60, 0, 0, 560);
  for (const RefreshPlan& plan : r.plans) {
    ASSERT_EQ(plan.count, max_refresh_shares);
    EXPECT_NEAR(weight_sum(plan), 1.0, 1e-12);
    for (std::size_t k = 1; k < plan.count; ++k) ASSERT_GT(plan.shares[k].entry.id, plan.shares[k - 1].entry.id);
  }
}

}  // namespace
}  // namespace retrace
