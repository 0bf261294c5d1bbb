#pragma once
// --stats: after a run, how long the show's work took per frame, by step kind,
// and how well the retraces were paced.

#include <cstdio>

#include "platform/vga_display.h"

namespace retrace {

// Retrace pacing as a backend that really waits achieved it.
struct PacingStats {
  std::uint64_t retraces = 0;       // retraces paced
  std::uint64_t missed = 0;         // retraces whose deadline had passed when the show asked for them
  double mean_period_ns = 0;        // mean time between consecutive retraces
  double worst_period_ns = 0;       // longest time between consecutive retraces
};

// Writes the table to `out`. `pacing` is null for the headless backend.
void print_stats(std::FILE* out, const VgaDisplay& display, const PacingStats* pacing);

}  // namespace retrace
