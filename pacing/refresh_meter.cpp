#include "pacing/refresh_meter.h"

#include <algorithm>
#include <cmath>

namespace retrace {

namespace {

// A rate a display could have; anything else reported is taken for none.
bool plausible_hz(double hz) { return hz >= 20 && hz <= 1000; }

}  // namespace

void RefreshMeter::reset(double reported_hz, bool waits, std::int64_t now_ns) {
  reported_hz_ = plausible_hz(reported_hz) ? reported_hz : 0;
  asked_to_wait_ = waits_ = waits;
  checked_ = measured_ = false;
  period_ns_ = 1e9 / (reported_hz_ > 0 ? reported_hz_ : assumed_hz);
  origin_ns_ = now_ns;
  samples_.clear();
  intervals_.clear();
  have_last_ = false;
}

void RefreshMeter::presented(std::int64_t done_ns, bool consecutive) {
  const std::int64_t since = done_ns - last_done_ns_;
  const bool after_last = have_last_;
  last_done_ns_ = done_ns;
  have_last_ = true;
  if (!waits_ || !after_last) {
    if (waits_ && checked_) samples_.push_back({done_ns, 0});
    return;
  }
  if (!checked_) {
    if (!consecutive) return;
    intervals_.push_back(since);
    if (intervals_.size() < checked_after) return;
    std::sort(intervals_.begin(), intervals_.end());
    const auto median = static_cast<double>(intervals_[intervals_.size() / 2]);
    // Presents that come back far sooner than a refresh did not wait for
    // one (a driver that ignores the swap interval); the meter keeps time
    // itself then. Without a reported rate, faster than 250 Hz.
    const double shortest = reported_hz_ > 0 ? 0.5e9 / reported_hz_ : 4e6;
    checked_ = true;
    if (median < shortest) {
      waits_ = false;
      origin_ns_ = done_ns;
      return;
    }
    period_ns_ = median;
    samples_.push_back({done_ns, 0});
    return;
  }
  const std::int64_t refreshes = std::max<std::int64_t>(1, std::llround(static_cast<double>(since) / period_ns_));
  // After a long pause in presenting, the count of refreshes between would
  // no longer be sure: the fit starts again.
  if (samples_.empty() || (!consecutive && refreshes > 30)) {
    samples_.assign(1, {done_ns, 0});
    return;
  }
  samples_.push_back({done_ns, samples_.back().refresh + refreshes});
  if (samples_.size() > window) samples_.erase(samples_.begin());
  fit();
}

void RefreshMeter::fit() {
  // The least-squares line through the presents' times against their
  // refresh numbers: its slope is the refresh period, steadier than any
  // one interval.
  if (samples_.size() < 16) return;
  const Sample& first = samples_.front();
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Sample& s : samples_) {
    const double x = static_cast<double>(s.refresh - first.refresh);
    const double y = static_cast<double>(s.done_ns - first.done_ns);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double n = static_cast<double>(samples_.size());
  const double spread = n * sxx - sx * sx;
  if (spread <= 0) return;
  const double slope = (n * sxy - sx * sy) / spread;
  if (!plausible_hz(1e9 / slope)) return;
  period_ns_ = slope;
  measured_ = true;
}

std::int64_t RefreshMeter::next_refresh(std::int64_t now_ns) const {
  const std::int64_t from = waits_ && have_last_ ? last_done_ns_ : origin_ns_;
  const double ticks = std::floor(static_cast<double>(now_ns - from) / period_ns_) + 1;
  return from + std::llround(std::max(1.0, ticks) * period_ns_);
}

}  // namespace retrace
