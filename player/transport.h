#pragma once
// The player's transport: which display period is shown, whether it plays and
// how fast, seeks, steps and sections, after the common video players'
// conventions. Pure logic over a clock it is given, so every front end and
// the tests drive it alike.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace retrace {

class Transport {
 public:
  using Clock = std::chrono::steady_clock;

  // Speeds are powers of two, 2^exponent times the show's 70 periods a
  // second, from 1/16 to 4.
  static constexpr int slowest = -4, fastest = 2;

  Transport(std::uint32_t last_period, std::uint32_t start, bool paused, Clock::time_point now);

  // The period due at `now` while playing; playing stops at the last period.
  std::uint32_t update(Clock::time_point now);
  // When update() will next give another period (the far future when paused).
  Clock::time_point next_change(Clock::time_point now) const;
  // When the period update(now) gives came due: the play clock's change to
  // it, or when the clock was last set (a seek, a step, a pause).
  Clock::time_point came_due(Clock::time_point now) const;
  // How many times a second the period changes while playing (70 at 1x and
  // faster, which skip periods; fewer slower); 0 while paused.
  double changes_per_second() const;

  void play(Clock::time_point now);  // at the last period: from the start
  void pause(Clock::time_point now);
  void toggle_pause(Clock::time_point now);
  void step(std::int64_t periods, Clock::time_point now);  // pauses, then moves
  void jump(std::int64_t periods, Clock::time_point now);  // playing or paused stays as it was
  void seek(std::uint32_t period, Clock::time_point now);  // the same; clamped to the last period
  void set_speed(int exponent, Clock::time_point now);     // clamped to slowest..fastest
  void next_section(Clock::time_point now);                // after the last section: the end
  // To the start of the shown section; within a second of its start (of show
  // time, or of real time when faster), to the start of the one before.
  void previous_section(Clock::time_point now);

  std::uint32_t period() const { return period_; }
  std::uint32_t last_period() const { return last_; }
  bool paused() const { return paused_; }
  int speed() const { return speed_; }

  // The 70 Hz ticks of the play clock from its anchor up to `now`: each is
  // one display period at 1x.
  std::int64_t ticks(Clock::time_point now) const;

 private:
  void anchor(Clock::time_point now);

  std::uint32_t last_;
  std::uint32_t period_;
  bool paused_;
  int speed_ = 0;
  std::uint32_t anchor_period_;  // the period shown when the clock was last set
  Clock::time_point anchor_time_;
};

// A speed's text: "1/16x" ... "4x".
std::string speed_text(int exponent);
// A period's time in the show, m:ss.ss at 70 periods a second, rounded down.
std::string period_time_text(std::uint32_t period);
// The other way: the first period that shows a time written m:ss.ss, m:ss.s
// or m:ss (minutes up to 1000). False for any other text.
bool period_of_time_text(std::string_view text, std::uint32_t& period);

}  // namespace retrace
