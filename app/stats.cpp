#include "app/stats.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runtime/timeline.h"

namespace retrace {

namespace {

constexpr std::array<const char*, step_number_count> step_names = {
    "step_trig_tables", "step_palette_white", "step_palette_black", "step_fractal",     "step_warp",
    "step_lathe_scene", "step_object_frame",  "step_tube_scene",    "step_emboss_setup", "step_tube_variant",
    "step_logo",        "step_palette_grey",  "step_hold",          "step_exit",
};

// The step that runs in each timeline frame, frame 1 first.
std::vector<std::int16_t> frame_steps() {
  std::vector<std::int16_t> frames;
  std::int32_t runs = 1;
  for (std::int16_t entry : timeline) {
    if (entry < 0) {
      runs = -entry;
      continue;
    }
    frames.insert(frames.end(), static_cast<std::size_t>(runs), entry);
    runs = 1;
  }
  return frames;
}

struct Kind {
  std::string name;
  std::vector<std::uint64_t> work_ns;  // one per frame
};

double ms(double ns) { return ns / 1e6; }

}  // namespace

void print_stats(std::FILE* out, const VgaDisplay& display, const PacingStats* pacing) {
  // Each timeline frame ends with one key poll, so the polls made before a
  // period's retrace wait tell which frame's work filled that period. Until the
  // first poll the boot sequence runs, except in the period just before the
  // first poll's, in which timeline frame 1 computed.
  const std::uint32_t periods = std::min(display.period(), VgaDisplay::timed_periods);
  // The first period whose work ended after a poll; the last period of a run
  // (after its last retrace) is not timed, so a run whose only poll came then
  // has its first poll "at" periods.
  const bool reached_timeline = display.polls() > 0;
  std::uint32_t first_polled = periods;
  for (std::uint32_t p = 0; p < periods; ++p)
    if (display.timing(p).polls > 0) {
      first_polled = p;
      break;
    }
  const std::vector<std::int16_t> frames = frame_steps();
  std::vector<Kind> kinds(step_number_count + 1);
  kinds[step_number_count].name = "boot (per period)";
  for (int s = 0; s < step_number_count; ++s) kinds[static_cast<std::size_t>(s)].name = step_names[s];

  std::uint64_t frame_work = 0;
  std::int64_t frame = -1;  // 0-based timeline frame whose work is being summed
  auto close_frame = [&] {
    if (frame >= 0 && static_cast<std::size_t>(frame) < frames.size())
      kinds[static_cast<std::size_t>(frames[static_cast<std::size_t>(frame)])].work_ns.push_back(frame_work);
    frame_work = 0;
  };
  for (std::uint32_t p = 0; p < periods; ++p) {
    const auto& t = display.timing(p);
    if (!reached_timeline || p + 1 < first_polled) {
      kinds[step_number_count].work_ns.push_back(t.work_ns);
      continue;
    }
    const std::int64_t this_frame = t.polls;  // polls made so far = frames finished
    if (this_frame != frame) {
      close_frame();
      frame = this_frame;
    }
    frame_work += t.work_ns;
  }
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
    std::fprintf(out, "retraces: %llu paced, %llu missed; period mean %.4f ms (%.3f%% off 1/70 s), worst %.3f ms\n",
                 static_cast<unsigned long long>(pacing->retraces), static_cast<unsigned long long>(pacing->missed),
                 ms(pacing->mean_period_ns), (pacing->mean_period_ns / (1e9 / 70.0) - 1.0) * 100.0,
                 ms(pacing->worst_period_ns));
  }
}

void print_look_costs(std::FILE* out, const std::string& drawer, std::vector<LookCost> costs) {
  std::fprintf(out, "window drawn with %s\n", drawer.c_str());
  std::fprintf(out, "%-20s %7s %11s %11s %11s\n", "look", "frames", "median ms", "mean ms", "worst ms");
  for (LookCost& cost : costs) {
    std::vector<std::uint32_t>& ns = cost.frame_ns;
    if (ns.empty()) continue;
    double total = 0;
    for (std::uint32_t t : ns) total += t;
    std::sort(ns.begin(), ns.end());
    std::fprintf(out, "%-20s %7zu %11.3f %11.3f %11.3f\n", cost.look.c_str(), ns.size(),
                 ms(static_cast<double>(ns[ns.size() / 2])), ms(total / static_cast<double>(ns.size())),
                 ms(static_cast<double>(ns.back())));
  }
}

}  // namespace retrace
