#include "pacing/presentation_report.h"

#include <algorithm>
#include <cstdio>

namespace retrace {

void PresentationReport::entry_due(const TimelineEntry& entry) {
  if (have_entry_) {
    if (entry.id > last_entry_.id + 1 && entry.playing) {
      const std::uint64_t missing = entry.id - last_entry_.id - 1;
      histogram_[0] += missing;
      pictures_ += missing;
    }
    if (entry.playing && last_entry_.playing) play_ns_ += entry.due_ns - last_entry_.due_ns;
  }
  have_entry_ = true;
  last_entry_ = entry;
  pending_.push_back({entry});
}

namespace {

bool in_plan(const RefreshPlan& plan, std::uint64_t id) {
  for (std::size_t k = 0; k < plan.count; ++k)
    if (plan.shares[k].entry.id == id) return true;
  return false;
}

}  // namespace

void PresentationReport::credit(std::int64_t refreshes) {
  bool playing = false;
  for (Pending& p : pending_) {
    if (!in_plan(on_screen_, p.entry.id)) continue;
    p.refreshes += refreshes;
    playing = playing || p.entry.playing;
  }
  if (playing && on_screen_.count > 1) mixed_ += static_cast<std::uint64_t>(refreshes);
}

void PresentationReport::presented(const RefreshPlan& plan, std::int64_t done_ns, std::int64_t refreshes,
                                   bool drawn) {
  if (drawn) ++presents_;
  if (plan.count == 0) return;  // nothing but the border yet
  credit(refreshes);
  const TimelineEntry& main = plan.main().entry;
  for (Pending& p : pending_) {
    if (p.entry.id == main.id && !p.presented) {
      p.presented = true;
      if (p.entry.playing) lateness_ns_.push_back(done_ns - p.entry.due_ns);
    }
  }
  on_screen_ = plan;
  settle_before(plan.shares[0].entry.id);
}

void PresentationReport::finish(std::int64_t reached_ns) {
  // The picture on screen at the end was cut short, and those due after
  // what the display had reached never had their turn: neither is counted.
  while (!pending_.empty() &&
         (pending_.back().entry.due_ns >= reached_ns || in_plan(on_screen_, pending_.back().entry.id))) {
    if (pending_.size() >= 2 && pending_.back().entry.playing && pending_[pending_.size() - 2].entry.playing)
      play_ns_ -= pending_.back().entry.due_ns - pending_[pending_.size() - 2].entry.due_ns;
    pending_.pop_back();
  }
  on_screen_ = RefreshPlan{};
  settle_before(UINT64_MAX);
}

void PresentationReport::settle(const Pending& p) {
  if (!p.entry.playing) return;
  ++histogram_[static_cast<std::size_t>(std::min<std::int64_t>(p.refreshes, buckets - 1))];
  ++pictures_;
  refreshes_ += static_cast<std::uint64_t>(p.refreshes);
}

void PresentationReport::settle_before(std::uint64_t id) {
  // A picture behind the one on screen is never shown again.
  while (!pending_.empty() && pending_.front().entry.id < id) {
    settle(pending_.front());
    pending_.pop_front();
  }
}

PresentationReport::Summary PresentationReport::summary() const {
  Summary s;
  s.histogram = histogram_;
  s.pictures = pictures_;
  s.never_shown = histogram_[0];
  s.usual = static_cast<int>(std::max_element(histogram_.begin(), histogram_.end()) - histogram_.begin());
  s.uneven = pictures_ - histogram_[static_cast<std::size_t>(s.usual)];
  s.play_seconds = static_cast<double>(play_ns_) * 1e-9;
  s.presents = presents_;
  s.refreshes = refreshes_;
  s.mixed = mixed_;
  s.lateness_ns = lateness_ns_;
  std::sort(s.lateness_ns.begin(), s.lateness_ns.end());
  return s;
}

namespace {

std::string format(const char* pattern, auto... values) {
  char line[240];
  std::snprintf(line, sizeof line, pattern, values...);
  return line;
}

unsigned long long ull(std::uint64_t n) { return static_cast<unsigned long long>(n); }

}  // namespace

std::vector<std::string> presentation_lines(SyncMode mode, const DisplayFinding& display,
                                            const PresentationReport::Summary& s) {
  std::vector<std::string> lines;
  const std::string reported = display.reported_hz > 0 ? format("the display reports %.0f Hz", display.reported_hz)
                                                       : std::string("the display reports no rate");
  if (mode == SyncMode::free)
    lines.push_back(format("display: %s; presents wait for no refresh", reported.c_str()));
  else if (display.measured)
    lines.push_back(format("display: %.3f Hz, measured from %zu presents that wait for the refresh (%s)", display.hz,
                           display.samples, reported.c_str()));
  else
    lines.push_back(format("display: %.3f Hz, %s; presents do not wait for the refresh, so the window keeps to that "
                           "rate itself",
                           display.hz,
                           display.reported_hz > 0 ? "as the display reports it" : "assumed (it reports no rate)"));

  const int multiple = whole_multiple(display.hz, 70);
  switch (mode) {
    case SyncMode::free:
      lines.push_back("sync: free: each period presented when it is due, without waiting for a refresh");
      break;
    case SyncMode::even:
    case SyncMode::blend:
      if (multiple > 0)
        lines.push_back(format("sync: %s: %.3f Hz is %d x 70 Hz: every period for %d refresh%s at 1x "
                               "(%llu corrections: a refresh repeated or left out to follow the clocks)",
                               sync_mode_name(mode), display.hz, multiple, multiple, multiple == 1 ? "" : "es",
                               ull(display.corrections)));
      else if (mode == SyncMode::even)
        lines.push_back(format("sync: even: %.3f Hz is no whole multiple of 70 Hz (within 0.5 %%): the period due "
                               "at each refresh, exact",
                               display.hz));
      else
        lines.push_back(format("sync: blend: %.3f Hz is no whole multiple of 70 Hz (within 0.5 %%): each refresh "
                               "mixes the periods within it in linear light, by the time each covers",
                               display.hz));
      break;
  }
  std::string histogram;
  for (std::size_t k = 0; k < PresentationReport::buckets; ++k)
    histogram += format("%s%zu%s: %llu", k == 0 ? "" : ", ", k, k + 1 == PresentationReport::buckets ? "+" : "",
                        ull(s.histogram[k]));
  lines.push_back(format("refreshes per period (%llu periods due while playing, on screen for %llu refreshes in all, "
                         "%llu presents%s): %s",
                         ull(s.pictures), ull(s.refreshes), ull(s.presents),
                         s.mixed > 0 ? format(", %llu refreshes mixing periods", ull(s.mixed)).c_str() : "",
                         histogram.c_str()));
  const double seconds = s.play_seconds > 0 ? s.play_seconds : 0;
  const auto per_second = [&](std::uint64_t n) { return seconds > 0 ? static_cast<double>(n) / seconds : 0.0; };
  lines.push_back(format("periods never shown: %llu (%.1f a second); uneven steps: %llu (%.1f a second: periods on "
                         "screen for other than %d refresh%s) over %.1f s of play",
                         ull(s.never_shown), per_second(s.never_shown), ull(s.uneven), per_second(s.uneven),
                         s.usual, s.usual == 1 ? "" : "es", seconds));
  if (mode == SyncMode::free && !s.lateness_ns.empty())
    lines.push_back(format("presented after each period's deadline: median %.3f ms, worst %.3f ms (%zu periods)",
                           static_cast<double>(s.lateness_ns[s.lateness_ns.size() / 2]) * 1e-6,
                           static_cast<double>(s.lateness_ns.back()) * 1e-6, s.lateness_ns.size()));
  return lines;
}

}  // namespace retrace
