#include "app/explore_controller.h"

#include <algorithm>
#include <cstdio>

#include "platform/retrace_grid.h"
#include "runtime/show_periods.h"

namespace retrace {

namespace {

// A display period at 1x is one retrace of the grid.
constexpr std::int64_t periods_per_second = retraces_per_second;

}  // namespace

ExploreController::ExploreController(std::uint32_t last_period, std::uint32_t start, bool paused,
                                     Clock::time_point now)
    : last_(last_period), period_(std::min(start, last_period)), paused_(paused), anchor_period_(period_),
      anchor_time_(now) {}

void ExploreController::anchor(Clock::time_point now) {
  anchor_period_ = period_;
  anchor_time_ = now;
}

std::int64_t ExploreController::ticks(Clock::time_point now) const {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchor_time_).count();
  return ns <= 0 ? 0 : ns * periods_per_second / ns_per_second;
}

std::uint32_t ExploreController::update(Clock::time_point now) {
  if (paused_) return period_;
  const std::int64_t t = ticks(now);
  // Slow speeds hold each picture for several ticks, fast ones skip periods.
  const std::int64_t advance = speed_ >= 0 ? t << speed_ : t >> -speed_;
  const std::int64_t due = std::int64_t{anchor_period_} + advance;
  if (due >= last_) {
    period_ = last_;
    paused_ = true;  // a player stops at the end
    anchor(now);
  } else {
    period_ = static_cast<std::uint32_t>(due);
  }
  return period_;
}

ExploreController::Clock::time_point ExploreController::next_change(Clock::time_point now) const {
  if (paused_) return Clock::time_point::max();
  // The next tick at which the advance grows: every tick at 1x and faster,
  // every 2^-speed ticks slower.
  const std::int64_t per_change = speed_ >= 0 ? 1 : std::int64_t{1} << -speed_;
  const std::int64_t next_tick = (ticks(now) / per_change + 1) * per_change;
  // The first nanosecond at which ticks() reaches next_tick.
  const std::int64_t ns = (next_tick * ns_per_second + periods_per_second - 1) / periods_per_second;
  return anchor_time_ + std::chrono::nanoseconds(ns);
}

void ExploreController::toggle_pause(Clock::time_point now) {
  update(now);
  if (paused_ && period_ == last_) period_ = 0;  // play again from the start, as players do at the end
  paused_ = !paused_;
  anchor(now);
}

void ExploreController::step(int periods, Clock::time_point now) {
  update(now);
  paused_ = true;
  jump(periods, now);
}

void ExploreController::jump(std::int64_t periods, Clock::time_point now) {
  update(now);
  const std::int64_t to = std::clamp<std::int64_t>(std::int64_t{period_} + periods, 0, last_);
  seek(static_cast<std::uint32_t>(to), now);
}

void ExploreController::seek(std::uint32_t period, Clock::time_point now) {
  period_ = std::min(period, last_);
  anchor(now);
}

void ExploreController::set_speed(int exponent, Clock::time_point now) {
  update(now);
  speed_ = std::clamp(exponent, slowest, fastest);
  anchor(now);
}

void ExploreController::next_section(Clock::time_point now) {
  update(now);
  // From the last section on to the end, as players do after the last chapter.
  std::uint32_t to = last_;
  for (const Section& s : show_sections()) {
    if (s.first_period > period_ && s.first_period <= last_) {
      to = s.first_period;
      break;
    }
  }
  seek(to, now);
}

void ExploreController::previous_section(Clock::time_point now) {
  update(now);
  // Back to the start of the section shown, or from its very start to the
  // one before, as players do with chapters.
  std::uint32_t to = 0;
  for (const Section& s : show_sections())
    if (s.first_period < period_) to = s.first_period;
  seek(to, now);
}

ExploreController::Action ExploreController::press(Key key, bool shift, Clock::time_point now) {
  constexpr std::int64_t second = periods_per_second;
  switch (key) {
    case Key::space: toggle_pause(now); break;
    case Key::period: step(1, now); break;
    case Key::comma: step(-1, now); break;
    case Key::right: jump(shift ? second : 5 * second, now); break;
    case Key::left: jump(shift ? -second : -5 * second, now); break;
    case Key::home: seek(0, now); break;
    case Key::end: seek(last_, now); break;
    case Key::page_down: next_section(now); break;
    case Key::page_up: previous_section(now); break;
    case Key::right_bracket: set_speed(speed_ + 1, now); break;
    case Key::left_bracket: set_speed(speed_ - 1, now); break;
    case Key::backspace: set_speed(0, now); break;
    case Key::s: return Action::save_picture;
    case Key::i: return Action::toggle_info;
    case Key::tab: return Action::toggle_inspector;
    case Key::f: return Action::toggle_fullscreen;
    case Key::c: return Action::cycle_look;
    case Key::q: case Key::escape: return Action::quit;
    default: break;
  }
  return Action::none;
}

std::string ExploreController::speed_text(int exponent) {
  return exponent >= 0 ? std::to_string(1 << exponent) + "x" : "1/" + std::to_string(1 << -exponent) + "x";
}

std::string period_time_text(std::uint32_t period) {
  // Hundredths of a second, rounded down, so that a period never shows a time
  // later than its own start.
  const std::uint64_t hundredths = std::uint64_t{period} * 100 / periods_per_second;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

}  // namespace retrace
