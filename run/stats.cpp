/*
 * Turns timings into the text tables and summary lines printed after a run. print_stats groups the
 * timer's per-period work by timeline step and adds a pacing line if it is given one; pacing_stats
 * makes that input from a display's counters. Times are held in nanoseconds and become
 * milliseconds only when printed. The look table and the processor-time line are separate reports
 * that share no state with it.
 */
#include "run/stats.h"

#include <ctime>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pacing/paced_display.h"
#include "runtime/show_periods.h"

namespace retrace {

PacingStats pacing_stats(const RetraceStats& paced) {
  PacingStats pacing;
  pacing.retraces = paced.retraces;
  pacing.missed = paced.missed;
  pacing.mean_period_ns = static_cast<double>(paced.mean_period_ns);
  pacing.worst_period_ns = static_cast<double>(paced.worst_period_ns);
  return pacing;
}

namespace {

// Indexed by step number, so the order must match the step values used in timeline_frames. A
// missing name would leave a null pointer here, which print_stats would then assign to a
// std::string.
constexpr std::array<const char*, step_number_count> step_names = {
    "step_trig_tables", "step_palette_white", "step_palette_black", "step_fractal",     "step_warp",
    "step_lathe_scene", "step_object_frame",  "step_tube_scene",    "step_emboss_setup", "step_tube_variant",
    "step_logo",        "step_palette_grey",  "step_hold",          "step_exit",
};

struct Kind {
  std::string name;
  std::vector<std::uint64_t> work_ns;  // one per frame
};

double ms(double ns) { return ns / 1e6; }

}  // namespace

void print_stats(std::FILE* out, const PeriodTimer& timer, const PacingStats* pacing) {
  // Each period's work is charged to the timeline frame the show was in when
  // it waited for the retrace (frame 0: the boot sequence). A frame's work is
  // the sum over its periods; only step_hold's frame has more than one.
  const std::uint32_t periods = timer.periods();
  // One slot for each step, plus a last one for the boot sequence, whose periods are entered
  // singly instead of being summed into frames.
  std::vector<Kind> kinds(step_number_count + 1);
  kinds[step_number_count].name = "boot (per period)";
  for (int s = 0; s < step_number_count; ++s) kinds[static_cast<std::size_t>(s)].name = step_names[s];

  std::uint64_t frame_work = 0;
  std::uint32_t frame = 0;  // the timeline frame whose work is being summed
  // Files the finished sum under its frame's step. Timeline frames count from 1, hence the - 1;
  // the range check also makes the first call, with frame still 0, add nothing.
  auto close_frame = [&] {
    if (frame >= 1 && frame <= timeline_frames.size())
      kinds[static_cast<std::size_t>(timeline_frames[frame - 1].step)].work_ns.push_back(frame_work);
    frame_work = 0;
  };
  for (std::uint32_t p = 0; p < periods; ++p) {
    const auto& t = timer.timing(p);
    if (t.frame == 0) {
      kinds[step_number_count].work_ns.push_back(t.work_ns);
      continue;
    }
    // A new frame number ends the previous frame. Periods of 3 ms and 2 ms in the same frame thus
    // count as one frame of 5 ms.
    if (t.frame != frame) {
      close_frame();
      frame = t.frame;
    }
    frame_work += t.work_ns;
  }
  // The loop closes a frame only when another follows, so the last one is closed here.
  close_frame();

  std::fprintf(out, "%-20s %7s %11s %11s\n", "step", "frames", "median ms", "worst ms");
  std::uint64_t worst_all = 0;
  for (auto kind : kinds) {
    if (kind.work_ns.empty()) continue;
    std::sort(kind.work_ns.begin(), kind.work_ns.end());
    const std::uint64_t worst = kind.work_ns.back();
    worst_all = std::max(worst_all, worst);
    std::fprintf(out, "%-20s %7zu %11.3f %11.3f\n", kind.name.c_str(), kind.work_ns.size(),
                 ms(static_cast<double>(kind.work_ns[kind.work_ns.size() / 2])), ms(static_cast<double>(worst)));
  }
  std::fprintf(out, "worst frame: %.3f ms of the %.3f ms display period\n", ms(static_cast<double>(worst_all)),
               1000.0 / 70.0);
  if (pacing != nullptr) {
    // The percentage compares the mean with 1/70 s, about 14.2857 ms: a mean of 14.3 ms prints as
    // 0.100% off, and a negative figure means the retraces came too fast.
    std::fprintf(out, "retraces: %llu paced, %llu missed; period mean %.4f ms (%.3f%% off 1/70 s), worst %.3f ms\n",
                 static_cast<unsigned long long>(pacing->retraces), static_cast<unsigned long long>(pacing->missed),
                 ms(pacing->mean_period_ns), (pacing->mean_period_ns / (1e9 / 70.0) - 1.0) * 100.0,
                 ms(pacing->worst_period_ns));
  }
}

// `costs` is taken by value, so sorting the times leaves the caller's order alone.
void print_look_costs(std::FILE* out, const std::string& drawer, std::vector<LookCost> costs) {
  std::fprintf(out, "window drawn with %s\n", drawer.c_str());
  std::fprintf(out, "%-20s %7s %11s %11s %11s\n", "look", "frames", "median ms", "mean ms", "worst ms");
  for (LookCost& cost : costs) {
    std::vector<std::uint32_t>& ns = cost.frame_ns;
    if (ns.empty()) continue;
    // Summed as double because 32-bit nanoseconds would wrap after about 4.29 s in total.
    double total = 0;
    for (std::uint32_t t : ns) total += t;
    std::sort(ns.begin(), ns.end());
    std::fprintf(out, "%-20s %7zu %11.3f %11.3f %11.3f\n", cost.look.c_str(), ns.size(),
                 ms(static_cast<double>(ns[ns.size() / 2])), ms(total / static_cast<double>(ns.size())),
                 ms(static_cast<double>(ns.back())));
  }
}

// The reading is a running total, so the cost of a stretch is the difference between two calls.
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void print_process_cost(std::FILE* out, double cpu_seconds, double play_seconds) {
  // With no play time the rate prints as 0 instead of dividing by zero.
  std::fprintf(out, "processor time: %.2f s over %.2f s of play, %.3f s a second of play\n", cpu_seconds,
               play_seconds, play_seconds > 0 ? cpu_seconds / play_seconds : 0.0);
}

}  // namespace retrace
