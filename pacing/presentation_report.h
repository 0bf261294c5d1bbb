#pragma once
// What a display showed of the show's timeline, for --stats: how many
// refreshes each picture that came due while playing was on screen for, alone
// or in a mix (a small histogram), the pictures never shown, the uneven steps
// (pictures on screen for other than the most common number of refreshes),
// the refreshes that mixed pictures, and with `free` how long after its
// deadline each was presented. Counted from the
// presents the front end made, not from the show's own retraces. Pure:
// times are the caller's.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pacing/presentation_policy.h"

namespace retrace {

class PresentationReport {
 public:
  static constexpr std::size_t buckets = 6;  // 0, 1, 2, 3, 4, 5 or more refreshes

  PresentationReport() { lateness_ns_.reserve(1 << 14); }

  // Every picture the front end was handed, in order; a gap in the ids is
  // pictures it never got (counted as never shown, if playing).
  void entry_due(const TimelineEntry& entry);
  // A present of `plan` returned at `done_ns` (an empty plan: the window
  // before it had any picture); `refreshes` have passed since the present
  // before, which showed the plan before (1 for each present with `free`).
  // Not `drawn`: the plan's picture was the one on screen already, which
  // then shows it without a present.
  void presented(const RefreshPlan& plan, std::int64_t done_ns, std::int64_t refreshes, bool drawn = true);
  // The run is over, the display having reached `reached_ns` of the
  // timeline. The pictures on screen then (cut short) and those due from
  // then on (which had no turn) are not counted.
  void finish(std::int64_t reached_ns);

  struct Summary {
    std::array<std::uint64_t, buckets> histogram{};  // pictures due while playing, by refreshes on screen
    std::uint64_t pictures = 0;                      // all of them
    std::uint64_t never_shown = 0;
    int usual = 0;                                   // the most common number of refreshes
    std::uint64_t uneven = 0;                        // pictures on screen for another number
    double play_seconds = 0;                         // the time the counted pictures were due over
    std::uint64_t presents = 0;                      // made: the window's draws
    std::uint64_t refreshes = 0;                     // the pictures above were on screen for, summed
    std::uint64_t mixed = 0;                         // of those, refreshes that mixed two or more
    // Each playing picture's first present after its due time: how many,
    // the median (the upper one of an even count) and the worst.
    std::uint64_t late_count = 0;
    std::int64_t late_median_ns = 0;
    std::int64_t late_worst_ns = 0;
  };
  Summary summary() const;

 private:
  struct Pending {
    TimelineEntry entry;
    std::int64_t refreshes = 0;
    bool presented = false;
  };
  void settle(const Pending& p);
  // The refreshes the plan on screen was shown for.
  void credit(std::int64_t refreshes);
  void settle_before(std::uint64_t id);

  std::vector<Pending> pending_;  // handed in, and not yet behind the picture on screen, oldest first
  bool have_entry_ = false;
  TimelineEntry last_entry_;
  RefreshPlan on_screen_;  // count 0: nothing yet
  std::array<std::uint64_t, buckets> histogram_{};
  std::uint64_t pictures_ = 0;
  std::uint64_t presents_ = 0;
  std::uint64_t refreshes_ = 0;
  std::uint64_t mixed_ = 0;
  std::int64_t play_ns_ = 0;
  std::vector<std::int64_t> lateness_ns_;
};

// How the display was found, for the report's first lines.
struct DisplayFinding {
  double hz = 0;               // the rate presented at
  double reported_hz = 0;      // as the display system reports it (0: not at all)
  bool measured = false;       // from presents that wait for the refresh
  std::size_t samples = 0;     // the presents it was measured from
  bool waits = false;          // presents wait for the refresh
  std::uint64_t corrections = 0;  // locked: refreshes repeated or left out to follow the clocks
};

// --stats: the display's rate, the policy and what it did, the histogram,
// the pictures never shown and the uneven steps a second, and with `free`
// the presents against the deadlines; one line each.
std::vector<std::string> presentation_lines(SyncMode mode, const DisplayFinding& display,
                                            const PresentationReport::Summary& summary);
// The same, each line with shorter forms after it, for a box of text that
// may not have room for the whole (the page's information box: the forms
// as player/text_fitting.h takes them, longest first).
std::vector<std::vector<std::string>> presentation_forms(SyncMode mode, const DisplayFinding& display,
                                                         const PresentationReport::Summary& summary);

}  // namespace retrace
