#pragma once
// The explorer's transport: which display period is shown, whether it plays
// and how fast, and what each key does to that, after the common video
// players' conventions. Pure logic over a clock it is given, so the window
// and the tests drive it alike.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/window_events.h"

namespace retrace {

class ExploreController {
 public:
  using Clock = std::chrono::steady_clock;

  // Speeds are powers of two, from 1/16 to 4 times the show's 70 periods a second.
  static constexpr int slowest = -4, fastest = 2;

  ExploreController(std::uint32_t last_period, std::uint32_t start, bool paused, Clock::time_point now);

  // What a key asks of the window beyond moving in the show.
  enum class Action { none, quit, save_picture, toggle_info, toggle_inspector, toggle_fullscreen, cycle_look };
  Action press(Key key, bool shift, Clock::time_point now);

  // The period due at `now` while playing; playing stops at the last period.
  std::uint32_t update(Clock::time_point now);
  // When update() will next give another period (the far future when paused).
  Clock::time_point next_change(Clock::time_point now) const;

  void toggle_pause(Clock::time_point now);
  void step(int periods, Clock::time_point now);  // pauses, then moves
  void jump(std::int64_t periods, Clock::time_point now);
  void seek(std::uint32_t period, Clock::time_point now);  // playing or paused stays as it was
  void set_speed(int exponent, Clock::time_point now);
  void next_section(Clock::time_point now);
  void previous_section(Clock::time_point now);

  std::uint32_t period() const { return period_; }
  std::uint32_t last_period() const { return last_; }
  bool paused() const { return paused_; }
  int speed() const { return speed_; }
  static std::string speed_text(int exponent);  // "1/16x" ... "4x"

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

// A period's time in the show, m:ss.ss at 70 periods a second.
std::string period_time_text(std::uint32_t period);

}  // namespace retrace
