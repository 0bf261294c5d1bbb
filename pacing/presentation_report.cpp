/*
 * Counts how many refreshes each picture stayed on screen, and words the totals as report lines.
 * entry_due queues a picture as it comes due. presented credits the refreshes that have passed to
 * the plan that was on screen, puts the new plan in its place, and settles the queued pictures now
 * behind it into the histogram. finish settles what is left, so a summary taken earlier leaves out
 * the pictures still queued. Entries are expected with rising ids, each before the plan that first
 * shows it, or its lateness goes unrecorded.
 */
#include "pacing/presentation_report.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace retrace {

void PresentationReport::entry_due(const TimelineEntry& entry) {
  if (have_entry_) {
    // A gap in the ids stands for pictures that came due but were never handed over: id 13
    // straight after id 10 adds 2 to bucket 0 and to the total. A gap that ends at a paused entry
    // is not counted.
    if (entry.id > last_entry_.id + 1 && entry.playing) {
      const std::uint64_t missing = entry.id - last_entry_.id - 1;
      histogram_[0] += missing;
      pictures_ += missing;
    }
    // Both ends must be playing, so the steps into and out of a pause add no play time.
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

// A refresh that mixes pictures counts in full for each of them, so the sum over pictures can
// exceed the refreshes that passed. `refreshes` must not be negative, because settle uses the sum
// as an index.
void PresentationReport::credit(std::int64_t refreshes) {
  bool playing = false;
  for (Pending& p : pending_) {
    if (!in_plan(on_screen_, p.entry.id)) continue;
    p.refreshes += refreshes;
    playing = playing || p.entry.playing;
  }
  // Grows once per refresh however many pictures share it, and only if at least one of them was
  // playing.
  if (playing && on_screen_.count > 1) mixed_ += static_cast<std::uint64_t>(refreshes);
}

void PresentationReport::presented(const RefreshPlan& plan, std::int64_t done_ns, std::int64_t refreshes,
                                   bool drawn) {
  if (drawn) ++presents_;
  if (plan.count == 0) return;  // nothing but the border yet
  // These refreshes belong to the outgoing plan, so this must run before on_screen_ is replaced.
  // If picture 5 gives way to 6 after two refreshes, 5 is credited with 2 here and then settled
  // into bucket 2 below.
  credit(refreshes);
  const TimelineEntry& main = plan.main().entry;
  for (Pending& p : pending_) {
    // Lateness is taken once, the first time a picture has the largest share; one that only ever
    // has smaller shares adds none.
    if (p.entry.id == main.id && !p.presented) {
      p.presented = true;
      if (p.entry.playing) lateness_ns_.push_back(done_ns - p.entry.due_ns);
    }
  }
  on_screen_ = plan;
  // Shares are in timeline order, so the first is the oldest picture still in use.
  settle_before(plan.shares[0].entry.id);
}

void PresentationReport::finish(std::int64_t reached_ns) {
  // The picture on screen at the end was cut short, and those due after
  // what the display had reached never had their turn: neither is counted.
  while (!pending_.empty() &&
         (pending_.back().entry.due_ns >= reached_ns || in_plan(on_screen_, pending_.back().entry.id))) {
    // Takes back the gap entry_due added between this picture and the one queued before it, which
    // has to be still in the queue to measure from.
    if (pending_.size() >= 2 && pending_.back().entry.playing && pending_[pending_.size() - 2].entry.playing)
      play_ns_ -= pending_.back().entry.due_ns - pending_[pending_.size() - 2].entry.due_ns;
    pending_.pop_back();
  }
  on_screen_ = RefreshPlan{};
  settle_before(UINT64_MAX);
}

void PresentationReport::settle(const Pending& p) {
  if (!p.entry.playing) return;
  // The last bucket gathers every count from buckets - 1 up, while refreshes_ below keeps the full
  // number. A picture that was queued but got no refresh lands in bucket 0.
  ++histogram_[static_cast<std::size_t>(std::min<std::int64_t>(p.refreshes, buckets - 1))];
  ++pictures_;
  refreshes_ += static_cast<std::uint64_t>(p.refreshes);
}

void PresentationReport::settle_before(std::uint64_t id) {
  // A picture behind the one on screen is never shown again.
  std::size_t behind = 0;
  while (behind < pending_.size() && pending_[behind].entry.id < id) settle(pending_[behind++]);
  // The queue is in id order, so the settled pictures are its front and go in one erase.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(behind));
}

PresentationReport::Summary PresentationReport::summary() const {
  Summary s;
  s.histogram = histogram_;
  s.pictures = pictures_;
  s.never_shown = histogram_[0];
  // max_element gives the first of equal buckets, so a tie goes to the smaller count: five
  // pictures at 1 and five at 2 make 1 the usual and 5 uneven. With no pictures both are 0.
  s.usual = static_cast<int>(std::max_element(histogram_.begin(), histogram_.end()) - histogram_.begin());
  s.uneven = pictures_ - histogram_[static_cast<std::size_t>(s.usual)];
  s.play_seconds = static_cast<double>(play_ns_) * 1e-9;
  s.presents = presents_;
  s.refreshes = refreshes_;
  s.mixed = mixed_;
  // The page asks for the summary every second while its history only
  // grows: the median is found in linear time, not by sorting it all.
  s.late_count = lateness_ns_.size();
  if (!lateness_ns_.empty()) {
    // nth_element reorders its input, so it works on a copy.
    std::vector<std::int64_t> late = lateness_ns_;
    const auto middle = late.begin() + static_cast<std::ptrdiff_t>(late.size() / 2);
    std::nth_element(late.begin(), middle, late.end());
    s.late_median_ns = *middle;
    // After nth_element nothing from the middle on is smaller than what lies before it, so the
    // worst is in that half.
    s.late_worst_ns = *std::max_element(middle, late.end());
  }
  return s;
}

namespace {

// Numbers formatted by hand: printf would bring its floating-point
// formatting into the page's program, which shows these lines too.
std::string fixed(double value, int decimals) {
  double scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  const bool negative = value < 0;
  // Rounding once, on the scaled value, lets a carry reach the whole part: 59.9996 to three
  // decimals is 60000 units, printed as 60.000.
  const auto units = static_cast<std::uint64_t>(std::llround(std::fabs(value) * scale));
  const auto whole_scale = static_cast<std::uint64_t>(scale);
  // A negative value that rounds to zero gets no minus sign.
  std::string text = negative && units != 0 ? "-" : "";
  text += std::to_string(units / whole_scale);
  if (decimals > 0) {
    const std::string fraction = std::to_string(units % whole_scale);
    text += '.';
    // Restores the zeros to_string drops: 70086 units leave 86, padded to 086.
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

std::string n(std::uint64_t value) { return std::to_string(value); }

// The line of its parts: one string made, few calls (the page's program
// carries this code too).
std::string join(std::initializer_list<std::string_view> parts) {
  // The parts may view temporary strings, which live until the caller's full expression ends; line
  // has copied them by then.
  std::string line;
  for (const std::string_view part : parts) line += part;
  return line;
}

const char* refreshes_word(int count) { return count == 1 ? "refresh" : "refreshes"; }

}  // namespace

std::vector<std::vector<std::string>> presentation_forms(SyncMode mode, const DisplayFinding& display,
                                                         const PresentationReport::Summary& s) {
  // Each inner vector is one report line, worded from longest to shortest. Some lines have three
  // forms and some two, so callers should check the size.
  std::vector<std::vector<std::string>> lines;
  const std::string reported = display.reported_hz > 0
                                   ? join({"the display reports ", fixed(display.reported_hz, 0), " Hz"})
                                   : std::string("the display reports no rate");
  const std::string hz = fixed(display.hz, 3) + " Hz";
  const char* rate_from = display.reported_hz > 0 ? "as the display reports it" : "assumed (it reports no rate)";
  if (mode == SyncMode::free)
    lines.push_back({join({"display: ", reported, "; presents wait for no refresh"}), "display: no refresh waited for"});
  else if (display.measured)
    lines.push_back({join({"display: ", hz, ", measured from ", n(display.samples),
                           " presents that wait for the refresh (", reported, ")"}),
                     join({"display: ", hz, ", measured"}), join({"display: ", hz})});
  else if (display.waits)
    lines.push_back({join({"display: ", hz, ", ", rate_from,
                           " until enough presents that wait for the refresh have measured it"}),
                     join({"display: ", hz, ", not measured yet"}), join({"display: ", hz})});
  else
    lines.push_back({join({"display: ", hz, ", ", rate_from,
                           "; presents do not wait for the refresh, so the window keeps to that rate itself"}),
                     join({"display: ", hz, ", not waited for"}), join({"display: ", hz})});

  // Always measured against 70 Hz, the rate at 1x, whatever speed was played. 139.9 Hz is 0.1 from
  // 140, within the 0.7 allowed, and gives 2; 144 Hz is 4 away and gives 0.
  const int multiple = whole_multiple(display.hz, 70);
  const std::string times = std::to_string(multiple);
  const std::string sync = join({"sync: ", sync_mode_name(mode)});
  if (mode == SyncMode::free)
    lines.push_back({"sync: free: each period presented when it is due, without waiting for a refresh",
                     "sync: free: each period when due", "sync: free"});
  else if (multiple > 0)
    lines.push_back({join({sync, ": ", hz, " is ", times, " x 70 Hz: every period for ", times, " ",
                           refreshes_word(multiple), " at 1x (", n(display.corrections),
                           " corrections: a refresh repeated or left out to follow the clocks)"}),
                     join({sync, ": ", times, " x 70 Hz, ", times, " ", refreshes_word(multiple), " a period"}),
                     join({sync, ", ", times, " a period"})});
  else
    lines.push_back({join({sync, ": ", hz, " is no whole multiple of 70 Hz (within 0.5 %): ",
                           mode == SyncMode::even ? "the period due at each refresh, exact"
                                                  : "each refresh mixes the periods within it in linear light, by "
                                                    "the time each covers"}),
                     join({sync, ": no multiple of 70 Hz, ",
                           mode == SyncMode::even ? "the period due" : "periods mixed"}),
                     join({sync, mode == SyncMode::even ? ", exact" : ", mixed"})});
  std::string histogram, compact;
  for (std::size_t k = 0; k < PresentationReport::buckets; ++k) {
    // The plus sign marks the bucket where settle gathers all higher counts.
    const std::string bucket = std::to_string(k) + (k + 1 == PresentationReport::buckets ? "+" : "");
    histogram += join({k == 0 ? "" : ", ", bucket, ": ", n(s.histogram[k])});
    compact += join({" ", bucket, ":", n(s.histogram[k])});
  }
  lines.push_back({join({"refreshes per period (", n(s.pictures), " periods due while playing, on screen for ",
                         n(s.refreshes), " refreshes in all, ", n(s.presents), " presents",
                         s.mixed > 0 ? join({", ", n(s.mixed), " refreshes mixing periods"}) : std::string(), "): ",
                         histogram}),
                   join({"refreshes per period: ", histogram}), join({"per period:", compact})});
  const double seconds = s.play_seconds > 0 ? s.play_seconds : 0;
  const auto per_second = [&](std::uint64_t count) {
    // With no play time yet the rates read 0.0 instead of dividing by zero.
    return fixed(seconds > 0 ? static_cast<double>(count) / seconds : 0.0, 1);
  };
  lines.push_back({join({"periods never shown: ", n(s.never_shown), " (", per_second(s.never_shown),
                         " a second); uneven steps: ", n(s.uneven), " (", per_second(s.uneven),
                         " a second: periods on screen for other than ", std::to_string(s.usual), " ",
                         refreshes_word(s.usual), ") over ", fixed(seconds, 1), " s of play"}),
                   join({"never shown: ", n(s.never_shown), " (", per_second(s.never_shown), " a second), uneven: ",
                         n(s.uneven), " (", per_second(s.uneven), " a second)"}),
                   join({"never shown ", per_second(s.never_shown), "/s, uneven ", per_second(s.uneven), "/s"})});
  // Only free mode presents at a picture's own due time, so only there is lateness reported, once
  // there is a sample.
  if (mode == SyncMode::free && s.late_count > 0) {
    const std::string median = fixed(static_cast<double>(s.late_median_ns) * 1e-6, 3);
    const std::string worst = fixed(static_cast<double>(s.late_worst_ns) * 1e-6, 3);
    lines.push_back({join({"presented after each period's deadline: median ", median, " ms, worst ", worst, " ms (",
                           n(s.late_count), " periods)"}),
                     join({"late: median ", median, " ms, worst ", worst, " ms"})});
  }
  return lines;
}

std::vector<std::string> presentation_lines(SyncMode mode, const DisplayFinding& display,
                                            const PresentationReport::Summary& summary) {
  std::vector<std::string> lines;
  // Takes the longest wording; front() is valid because no line is added without a form.
  for (std::vector<std::string>& forms : presentation_forms(mode, display, summary)) lines.push_back(std::move(forms.front()));
  return lines;
}

}  // namespace retrace
