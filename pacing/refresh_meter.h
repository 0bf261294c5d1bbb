#pragma once
// The display's refresh as a front end finds it: the rate the display system
// reports, and where presents wait for the refresh (the window's OpenGL with
// its swap interval, the page's animation frames) the rate measured from
// when they return. Where they do not wait (SDL's window surface, a display
// without refresh such as Xvfb) the meter keeps a clock of its own at the
// reported rate, and the front end presents on its ticks. Pure: times are
// the caller's, in nanoseconds.

#include <cstdint>
#include <vector>

namespace retrace {

class RefreshMeter {
 public:
  // The rate taken where the display reports none and nothing is measured.
  static constexpr double assumed_hz = 60;

  // Starts afresh for a display (or a mode) that reports `reported_hz` (0:
  // none), whose presents are asked to wait for its refresh or not
  // (`waits`). `now_ns` is where the meter's own clock starts.
  void reset(double reported_hz, bool waits, std::int64_t now_ns);

  // A present returned at `done_ns`. `consecutive`: it was drawn right
  // after the one before, so that the time between them is whole refreshes.
  void presented(std::int64_t done_ns, bool consecutive);

  // Whether presents wait for the refresh: asked for, and not found to
  // return sooner (the first few consecutive ones tell).
  bool waits() const { return waits_; }
  // Whether the rate comes from the presents (enough of them, and waiting).
  bool measured() const { return measured_; }
  double reported_hz() const { return reported_hz_; }
  // The refresh rate in use: measured, else reported, else assumed_hz.
  double hz() const { return 1e9 / period_ns_; }
  double period_ns() const { return period_ns_; }
  // Presents the measurement rests on.
  std::size_t samples() const { return samples_.size(); }

  // When the next refresh after `now_ns` begins: with waiting presents, the
  // one the next present will be shown at; otherwise the next tick of the
  // meter's own clock.
  std::int64_t next_refresh(std::int64_t now_ns) const;

 private:
  void fit();

  struct Sample {
    std::int64_t done_ns;
    std::int64_t refresh;  // refreshes since the first sample
  };
  static constexpr std::size_t window = 600;  // ten seconds at 60 Hz
  static constexpr std::size_t checked_after = 8;

  double reported_hz_ = 0;
  bool asked_to_wait_ = false;
  bool waits_ = false;
  bool checked_ = false;  // the first consecutive presents have told whether they wait
  bool measured_ = false;
  double period_ns_ = 1e9 / assumed_hz;
  std::int64_t origin_ns_ = 0;
  std::vector<Sample> samples_;   // oldest first
  std::vector<std::int64_t> intervals_;  // the first consecutive ones, until checked (whole nanoseconds)
  std::int64_t last_done_ns_ = 0;
  bool have_last_ = false;
};

}  // namespace retrace
