#pragma once
// The display state with its retraces paced on the 70 Hz grid of a steady
// clock (platform/retrace_grid.h), for every backend that shows the show as it
// plays: the window and the terminal.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/vga_display.h"

namespace retrace {

// How the pacing went, for reports: each period's length is the time between
// two returns of wait_retrace (the first from the clock's start).
struct RetraceStats {
  std::uint64_t retraces = 0;  // paced retraces
  std::uint64_t missed = 0;    // retraces that passed while the show was late
  std::int64_t mean_period_ns = 0;
  std::int64_t worst_period_ns = 0;
};

class PacedDisplay : public VgaDisplay {
 public:
  explicit PacedDisplay(PeriodSink* sink) : VgaDisplay(sink) {}

  // Period 0 begins now; call on the show's thread just before it starts.
  void start_clock();
  // Safe to call from any thread while the show runs.
  RetraceStats stats() const;

 protected:
  void pace_retrace() override;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  std::int64_t last_retrace_ = 0;      // grid number the last wait ended at
  std::int64_t last_return_ns_ = 0;    // when it returned, from the start
  std::atomic<std::uint64_t> retraces_{0};
  std::atomic<std::uint64_t> missed_{0};
  std::atomic<std::int64_t> total_ns_{0};
  std::atomic<std::int64_t> worst_ns_{0};
};

}  // namespace retrace
