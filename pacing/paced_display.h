#pragma once
// The display state with its retraces paced on the 70 Hz grid of a steady
// clock (platform/retrace_grid.h), for every backend that shows the show as it
// plays: the window and the terminal. Each period's image goes to the
// mailbox with the moment its period began on the grid, which the window
// times its pictures to the display's refreshes by.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "pacing/picture_mailbox.h"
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

// The sink comes first among the bases, so that it is whole before the
// display state that is handed it.
class PacedDisplay : private PeriodSink, public VgaDisplay {
 public:
  explicit PacedDisplay(PictureMailbox* mailbox) : VgaDisplay(this), mailbox_(mailbox) {}

  // Period 0 begins now; call on the show's thread just before it starts.
  void start_clock();
  // Safe to call from any thread while the show runs.
  RetraceStats stats() const;

 protected:
  void pace_retrace() override;

 private:
  using Clock = std::chrono::steady_clock;
  // On the show's thread, during the period the image is of.
  void period_image(const PeriodImage& image) override;
  PictureMailbox* mailbox_;
  Clock::time_point start_;
  std::int64_t last_retrace_ = 0;      // grid number the last wait ended at
  std::int64_t last_return_ns_ = 0;    // when it returned, from the start
  std::atomic<std::uint64_t> retraces_{0};
  std::atomic<std::uint64_t> missed_{0};
  std::atomic<std::int64_t> total_ns_{0};
  std::atomic<std::int64_t> worst_ns_{0};
};

}  // namespace retrace
