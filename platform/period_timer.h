#pragma once
// Timing of the show's own work, for --stats: for each period, the time from
// its start to the show's next wait_retrace call (the work that had to fit
// into the period), and the timeline frame the show was in at that call
// (0: the boot sequence). A display reads the clock only when one of these
// is attached to it, so the seek engine's runners never do. The table is
// allocated once: nothing is allocated while the show runs.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace retrace {

class PeriodTimer {
 public:
  static constexpr std::uint32_t timed_periods = 8192;
  struct PeriodTiming {
    std::uint32_t work_ns = 0;
    std::uint32_t frame = 0;
  };

  // `frame_source`: where the show keeps its timeline frame (Show::progress.frame).
  explicit PeriodTimer(const std::uint32_t* frame_source = nullptr)
      : frame_source_(frame_source), timing_(timed_periods) {}

  // The show waits for the retrace that ends `period`.
  void work_done(std::uint32_t period) {
    if (period >= timed_periods) return;
    const auto work = std::chrono::steady_clock::now() - period_start_;
    timing_[period].work_ns = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(work).count(), UINT32_MAX));
    timing_[period].frame = frame_source_ != nullptr ? *frame_source_ : 0;
    timed_ = std::max(timed_, period + 1);
  }
  // The retrace has come: the next period's work begins.
  void period_begins() { period_start_ = std::chrono::steady_clock::now(); }

  // Periods 0 to periods() - 1 have been timed.
  std::uint32_t periods() const { return timed_; }
  const PeriodTiming& timing(std::uint32_t period) const { return timing_[period]; }

 private:
  const std::uint32_t* frame_source_;
  std::chrono::steady_clock::time_point period_start_ = std::chrono::steady_clock::now();
  std::vector<PeriodTiming> timing_;
  std::uint32_t timed_ = 0;
};

}  // namespace retrace
