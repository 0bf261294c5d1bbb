#pragma once
// --stats: after a run, how long the show's work took per frame, by step kind,
// and how well the retraces were paced.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/period_timer.h"

namespace retrace {

// Retrace pacing as a backend that really waits achieved it.
struct PacingStats {
  std::uint64_t retraces = 0;       // retraces paced
  std::uint64_t missed = 0;         // retraces whose deadline had passed when the show asked for them
  double mean_period_ns = 0;        // mean time between consecutive retraces
  double worst_period_ns = 0;       // longest time between consecutive retraces
};

struct RetraceStats;

// The pacing a PacedDisplay reports, as the table prints it.
PacingStats pacing_stats(const RetraceStats& paced);

// Writes the table of the periods `timer` timed to `out`. `pacing` is null
// for the headless backend.
void print_stats(std::FILE* out, const PeriodTimer& timer, const PacingStats* pacing);

// What the window's draws cost with one look: from the start of a draw to
// the frame shown, the driver's work finished, for each frame drawn with it.
struct LookCost {
  std::string look;
  std::vector<std::uint32_t> frame_ns;
};

// One line per look that drew any frames (median, mean and worst time per
// frame), after a line naming how the window draws (`drawer`).
void print_look_costs(std::FILE* out, const std::string& drawer, std::vector<LookCost> costs);

// The processor time the whole process has used so far, every thread's.
double process_cpu_seconds();

// The processor time the process took over a stretch of play, all threads
// together, and per second of play ("0.42 s a second": 42% of one core).
void print_process_cost(std::FILE* out, double cpu_seconds, double play_seconds);

}  // namespace retrace
