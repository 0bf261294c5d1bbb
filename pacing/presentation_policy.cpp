#include "pacing/presentation_policy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace retrace {

namespace {

// The last entry due at or before `t` (the first when all are later).
std::size_t entry_at(const PeriodTimeline& timeline, std::int64_t t) {
  std::size_t i = 0;
  while (i + 1 < timeline.count && timeline.entries[i + 1].due_ns <= t) ++i;
  return i;
}

// The newest entry whose id is at most `id` (the oldest when all are newer):
// a count that runs ahead of the pictures that have come holds the newest.
const TimelineEntry& entry_up_to(const PeriodTimeline& timeline, std::int64_t id) {
  std::size_t i = 0;
  while (i + 1 < timeline.count && static_cast<std::int64_t>(timeline.entries[i + 1].id) <= id) ++i;
  return timeline.entries[i];
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

RefreshPlan single(const TimelineEntry& entry, bool locked) {
  RefreshPlan plan;
  plan.shares[0] = {entry, 1.0};
  plan.count = 1;
  plan.locked = locked;
  return plan;
}

// Every entry's share of the interval; where more than fit, each run of
// neighbours is one share, taken by its middle entry.
RefreshPlan blended(const PeriodTimeline& timeline, const RefreshInterval& refresh) {
  constexpr std::int64_t far_past = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t far_future = std::numeric_limits<std::int64_t>::max();
  struct Cover {
    std::size_t index;
    std::int64_t ns;
  };
  std::size_t covering = 0;
  std::array<Cover, 64> covers{};  // a refresh at 24 Hz of 4x play covers 12
  for (std::size_t i = 0; i < timeline.count && covering < covers.size(); ++i) {
    // The first entry stands for whatever came before it, the newest lasts.
    const std::int64_t from = std::max(i == 0 ? far_past : timeline.entries[i].due_ns, refresh.begin_ns);
    const std::int64_t to = std::min(i + 1 < timeline.count ? timeline.entries[i + 1].due_ns : far_future,
                                     refresh.end_ns);
    if (to > from) covers[covering++] = {i, to - from};
  }
  if (covering == 0) return single(timeline.entries[entry_at(timeline, refresh.begin_ns)], false);
  const std::size_t group = (covering + max_refresh_shares - 1) / max_refresh_shares;
  RefreshPlan plan;
  std::int64_t total = 0;
  std::array<std::int64_t, max_refresh_shares> ns{};
  for (std::size_t first = 0; first < covering; first += group) {
    const std::size_t last = std::min(first + group, covering);
    std::int64_t sum = 0;
    for (std::size_t k = first; k < last; ++k) sum += covers[k].ns;
    plan.shares[plan.count].entry = timeline.entries[covers[first + (last - first - 1) / 2].index];
    ns[plan.count++] = sum;
    total += sum;
  }
  for (std::size_t k = 0; k < plan.count; ++k)
    plan.shares[k].weight = static_cast<double>(ns[k]) / static_cast<double>(total);
  return plan;
}

}  // namespace

const char* sync_mode_name(SyncMode mode) {
  switch (mode) {
    case SyncMode::even: return "even";
    case SyncMode::blend: return "blend";
    case SyncMode::free: return "free";
  }
  return "even";
}

bool find_sync_mode(std::string_view name, SyncMode& mode) {
  for (SyncMode m : {SyncMode::even, SyncMode::blend, SyncMode::free}) {
    if (name == sync_mode_name(m)) {
      mode = m;
      return true;
    }
  }
  return false;
}

int whole_multiple(double hz, double base_hz) {
  if (!(hz > 0) || !(base_hz > 0)) return 0;
  const double n = std::round(hz / base_hz);
  if (n < 1 || n > 1000) return 0;
  return std::abs(hz - n * base_hz) <= whole_multiple_tolerance * n * base_hz ? static_cast<int>(n) : 0;
}

RateLock rate_lock(double refresh_hz, double timeline_rate) {
  RateLock lock;
  if (!(timeline_rate > 0)) return lock;
  lock.refreshes_per_picture = whole_multiple(refresh_hz, timeline_rate);
  if (lock.refreshes_per_picture > 0) {
    lock.pictures_per_refresh = 1;
  } else if (const int k = whole_multiple(timeline_rate, refresh_hz); k >= 2) {
    lock = {1, k};
  }
  return lock;
}

const RefreshShare& RefreshPlan::main() const {
  std::size_t best = 0;
  for (std::size_t k = 1; k < count; ++k)
    if (shares[k].weight > shares[best].weight) best = k;
  return shares[best];
}

double timeline_position(const PeriodTimeline& timeline, std::int64_t t_ns) {
  if (timeline.count == 0) return 0;
  const TimelineEntry* e = timeline.entries;
  if (!(timeline.rate > 0)) return static_cast<double>(e[entry_at(timeline, t_ns)].id);
  const double per_ns = timeline.rate * 1e-9;
  if (t_ns < e[0].due_ns) return static_cast<double>(e[0].id) - static_cast<double>(e[0].due_ns - t_ns) * per_ns;
  const std::size_t i = entry_at(timeline, t_ns);
  if (i + 1 == timeline.count) return static_cast<double>(e[i].id) + static_cast<double>(t_ns - e[i].due_ns) * per_ns;
  // Counted back from the next entry at the timeline's rate: the play
  // clock's phase is the entries' to come, so that an entry that stood for
  // longer (the picture a pause held, a late one) takes no share of it.
  return std::max(static_cast<double>(e[i].id),
                  static_cast<double>(e[i + 1].id) - static_cast<double>(e[i + 1].due_ns - t_ns) * per_ns);
}

RefreshPlan plan_refresh(SyncMode mode, const PeriodTimeline& timeline, const RefreshInterval& refresh,
                         double refresh_hz, PolicyState& state) {
  if (timeline.count == 0) {
    state.locked = false;
    return RefreshPlan{};
  }
  const RateLock lock = mode == SyncMode::free ? RateLock{} : rate_lock(refresh_hz, timeline.rate);
  const int per_picture = lock.refreshes_per_picture, per_refresh = lock.pictures_per_refresh;
  if (!lock.locked()) {
    state.locked = false;
    if (mode == SyncMode::blend && timeline.rate > 0) return blended(timeline, refresh);
    return single(timeline.entries[entry_at(timeline, refresh.begin_ns)], false);
  }

  // Locked: the position moves on by one refresh's worth each refresh,
  // whatever the measured times do; it is held to the timeline only where
  // the timeline has drifted past the half a refresh's worth it may be from
  // the position's middle by more than a quarter picture (half a refresh at
  // least, so that a jittering clock does not flip it to and fro), and
  // taken afresh from the timeline after a jump (a seek, a late show) or a
  // new rate.
  const std::int64_t q = per_picture, p = per_refresh;
  const double wanted = timeline_position(timeline, refresh.begin_ns) * static_cast<double>(q);
  bool follow = state.locked && state.refreshes_per_picture == per_picture && state.pictures_per_refresh == per_refresh;
  if (follow) {
    // Refreshes since the last one planned, at the display's rate: as many
    // as were left unplanned, and one for the next, whatever the jitter.
    const std::int64_t steps =
        std::max<std::int64_t>(0, std::llround(static_cast<double>(refresh.begin_ns - state.last_begin_ns) * 1e-9 * refresh_hz));
    state.position += p * steps;
    const double drift = wanted - static_cast<double>(state.position) - static_cast<double>(p) / 2.0;
    const double hold = static_cast<double>(p) / 2.0 + std::max(0.5, 0.25 * static_cast<double>(q));
    if (std::abs(drift) > static_cast<double>(p) / 2.0 + 2.0 * static_cast<double>(q)) {
      follow = false;
    } else if (drift > hold) {
      state.position += p;
      ++state.corrections;
    } else if (drift < -hold) {
      state.position -= p;
      ++state.corrections;
    }
  }
  if (!follow) {
    state.locked = true;
    state.refreshes_per_picture = per_picture;
    state.pictures_per_refresh = per_refresh;
    state.position = static_cast<std::int64_t>(std::floor(wanted));
  }
  state.last_begin_ns = refresh.begin_ns;
  return single(entry_up_to(timeline, floor_div(state.position, q)), true);
}

bool same_plan(const RefreshPlan& a, const RefreshPlan& b) {
  if (a.count != b.count) return false;
  for (std::size_t k = 0; k < a.count; ++k)
    if (a.shares[k].entry.id != b.shares[k].entry.id || std::abs(a.shares[k].weight - b.shares[k].weight) > 1e-9)
      return false;
  return true;
}

std::int64_t refresh_lead_ns(SyncMode mode, double refresh_hz, double timeline_rate, bool drawn_ahead) {
  if (mode == SyncMode::free || timeline_rate <= 0 || refresh_hz <= 0) return 0;
  const bool locks = rate_lock(refresh_hz, timeline_rate).locked();
  if (!locks && mode != SyncMode::blend) return 0;
  const double period = 1e9 / refresh_hz;
  return std::llround((drawn_ahead ? period : 0) + 1e9 / 70 + (!locks ? period : 0));
}

}  // namespace retrace
