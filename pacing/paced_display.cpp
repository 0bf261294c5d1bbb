#include "pacing/paced_display.h"

#include <thread>

#include "platform/retrace_grid.h"

namespace retrace {

void PacedDisplay::start_clock() {
  start_ = Clock::now();
  last_retrace_ = 0;
  last_return_ns_ = 0;
}

void PacedDisplay::pace_retrace() {
  // On the PC the retrace came from the adapter's own clock whatever the
  // program did; here a steady clock stands in for it. A wait that begins
  // late ends at the next retrace still to come, as on the PC: the retraces
  // that passed meanwhile are counted as missed, never caught up.
  const auto since_start = [this] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
  };
  const std::int64_t next = next_retrace(since_start(), last_retrace_);
  missed_.fetch_add(static_cast<std::uint64_t>(next - last_retrace_ - 1), std::memory_order_relaxed);
  last_retrace_ = next;
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(retrace_deadline_ns(next)));

  const std::int64_t now = since_start();
  const std::int64_t period = now - last_return_ns_;
  last_return_ns_ = now;
  if (period > worst_ns_.load(std::memory_order_relaxed)) worst_ns_.store(period, std::memory_order_relaxed);
  total_ns_.store(now, std::memory_order_relaxed);
  retraces_.fetch_add(1, std::memory_order_relaxed);
}

void PacedDisplay::period_image(const PeriodImage& image) {
  // The period began when the wait before it ended: at its grid deadline.
  const auto began = start_ + std::chrono::nanoseconds(retrace_deadline_ns(last_retrace_));
  mailbox_->post(image, std::chrono::duration_cast<std::chrono::nanoseconds>(began.time_since_epoch()).count());
}

RetraceStats PacedDisplay::stats() const {
  RetraceStats s;
  s.retraces = retraces_.load(std::memory_order_relaxed);
  s.missed = missed_.load(std::memory_order_relaxed);
  s.worst_period_ns = worst_ns_.load(std::memory_order_relaxed);
  if (s.retraces != 0) s.mean_period_ns = total_ns_.load(std::memory_order_relaxed) / static_cast<std::int64_t>(s.retraces);
  return s;
}

}  // namespace retrace
