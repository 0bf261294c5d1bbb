#pragma once
// The display's timing as this machine keeps it, for the window's show and
// explore mode alike.

#include <cstdint>

namespace retrace {

// The retrace grid: retrace n ends n/70 s after the clock's start. Each
// deadline is computed afresh from the start in whole nanoseconds, so no
// rounding accumulates and the show does not drift against real time.
inline constexpr std::int64_t retraces_per_second = 70;
inline constexpr std::int64_t ns_per_second = 1'000'000'000;

constexpr std::int64_t retrace_deadline_ns(std::int64_t n) { return n * ns_per_second / retraces_per_second; }

// The retrace that a wait begun `elapsed_ns` after the start ends at: the
// first one on the grid that is strictly later than now (a wait begun during
// a retrace lasts to the end of the next), and later than `last`, the one the
// previous wait ended at.
constexpr std::int64_t next_retrace(std::int64_t elapsed_ns, std::int64_t last) {
  // The smallest n with floor(n * 1e9 / 70) > elapsed_ns.
  const std::int64_t after_now =
      ((elapsed_ns + 1) * retraces_per_second + ns_per_second - 1) / ns_per_second;
  return after_now > last + 1 ? after_now : last + 1;
}

}  // namespace retrace
