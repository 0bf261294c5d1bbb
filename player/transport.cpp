#include "player/transport.h"

#include <algorithm>
#include <charconv>

#include "platform/retrace_grid.h"
#include "runtime/show_periods.h"

namespace retrace {

namespace {

// A display period at 1x is one retrace of the grid.
constexpr std::int64_t periods_per_second = retraces_per_second;

}  // namespace

Transport::Transport(std::uint32_t last_period, std::uint32_t start, bool paused, Clock::time_point now)
    : last_(last_period), period_(std::min(start, last_period)), paused_(paused), anchor_period_(period_),
      anchor_time_(now) {}

void Transport::anchor(Clock::time_point now) {
  anchor_period_ = period_;
  anchor_time_ = now;
}

std::int64_t Transport::ticks(Clock::time_point now) const {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchor_time_).count();
  return ns <= 0 ? 0 : ns * periods_per_second / ns_per_second;
}

std::uint32_t Transport::update(Clock::time_point now) {
  if (paused_) return period_;
  const std::int64_t t = ticks(now);
  // Slow speeds hold each picture for several ticks, fast ones skip periods.
  const std::int64_t advance = speed_ >= 0 ? t << speed_ : t >> -speed_;
  const std::int64_t due = std::int64_t{anchor_period_} + advance;
  // At the end it stops, once the clock has moved: a seek to the end and
  // another key at the same moment still find it playing.
  if (due > last_ || (due == last_ && advance > 0)) {
    period_ = last_;
    paused_ = true;  // a player stops at the end
    anchor(now);
  } else {
    period_ = static_cast<std::uint32_t>(due);
  }
  return period_;
}

namespace {

// The first nanosecond after the anchor at which ticks() reaches `tick`.
std::chrono::nanoseconds tick_time(std::int64_t tick) {
  return std::chrono::nanoseconds((tick * ns_per_second + periods_per_second - 1) / periods_per_second);
}

}  // namespace

Transport::Clock::time_point Transport::next_change(Clock::time_point now) const {
  if (paused_) return Clock::time_point::max();
  // The next tick at which the advance grows: every tick at 1x and faster,
  // every 2^-speed ticks slower.
  const std::int64_t per_change = speed_ >= 0 ? 1 : std::int64_t{1} << -speed_;
  return anchor_time_ + tick_time((ticks(now) / per_change + 1) * per_change);
}

Transport::Clock::time_point Transport::came_due(Clock::time_point now) const {
  if (paused_) return anchor_time_;
  const std::int64_t per_change = speed_ >= 0 ? 1 : std::int64_t{1} << -speed_;
  return anchor_time_ + tick_time(ticks(now) / per_change * per_change);
}

double Transport::changes_per_second() const {
  if (paused_) return 0;
  return speed_ >= 0 ? static_cast<double>(periods_per_second)
                     : static_cast<double>(periods_per_second) / static_cast<double>(std::int64_t{1} << -speed_);
}

void Transport::play(Clock::time_point now) {
  update(now);
  if (!paused_) return;
  if (period_ == last_) period_ = 0;  // play again from the start, as players do at the end
  paused_ = false;
  anchor(now);
}

void Transport::pause(Clock::time_point now) {
  update(now);
  paused_ = true;
  anchor(now);
}

void Transport::toggle_pause(Clock::time_point now) {
  update(now);
  if (paused_)
    play(now);
  else
    pause(now);
}

void Transport::step(std::int64_t periods, Clock::time_point now) {
  update(now);
  paused_ = true;
  jump(periods, now);
}

void Transport::jump(std::int64_t periods, Clock::time_point now) {
  update(now);
  const std::int64_t to = std::clamp<std::int64_t>(std::int64_t{period_} + periods, 0, last_);
  seek(static_cast<std::uint32_t>(to), now);
}

void Transport::seek(std::uint32_t period, Clock::time_point now) {
  period_ = std::min(period, last_);
  anchor(now);
}

void Transport::set_speed(int exponent, Clock::time_point now) {
  update(now);
  speed_ = std::clamp(exponent, slowest, fastest);
  anchor(now);
}

void Transport::next_section(Clock::time_point now) {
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

void Transport::previous_section(Clock::time_point now) {
  update(now);
  // Within a second of the start counts as at it, as players do with
  // chapters: playing, the period has moved on by the time a second press
  // comes, and paused the rule is the same. A second of real time at fast
  // speeds.
  const std::int64_t grace = periods_per_second << std::max(speed_, 0);
  std::uint32_t to = 0;
  for (const Section& s : show_sections())
    if (s.first_period <= period_) to = s.first_period;
  if (std::int64_t{period_} - to < grace) {
    std::uint32_t before = 0;
    for (const Section& s : show_sections())
      if (s.first_period < to) before = s.first_period;
    to = before;
  }
  seek(to, now);
}

std::string speed_text(int exponent) {
  return exponent >= 0 ? std::to_string(1 << exponent) + "x" : "1/" + std::to_string(1 << -exponent) + "x";
}

std::string period_time_text(std::uint32_t period) {
  // Hundredths of a second, rounded down, so that a period never shows a time
  // later than its own start.
  const std::uint64_t hundredths = std::uint64_t{period} * 100 / periods_per_second;
  // Formatted by hand: printf would bring its floating-point formatting
  // into the browser's program for two digits.
  const auto two_digits = [](std::uint64_t n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  };
  return std::to_string(hundredths / 6000) + ":" + two_digits(hundredths / 100 % 60) + "." +
         two_digits(hundredths % 100);
}

bool period_of_time_text(std::string_view text, std::uint32_t& period) {
  const auto number = [](std::string_view digits, std::uint32_t& value) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size();
  };
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint32_t minutes = 0, seconds = 0, hundredths = 0;
  if (!number(text.substr(0, colon), minutes) || minutes > 1000) return false;
  const std::string_view rest = text.substr(colon + 1);
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  if (whole.size() != 2 || !number(whole, seconds) || seconds > 59) return false;
  if (point != std::string_view::npos) {
    const std::string_view fraction = rest.substr(point + 1);
    if (fraction.empty() || fraction.size() > 2 || !number(fraction, hundredths)) return false;
    if (fraction.size() == 1) hundredths *= 10;
  }
  // The first period whose start is at or after that time.
  const std::uint64_t total = (std::uint64_t{minutes} * 60 + seconds) * 100 + hundredths;
  period = static_cast<std::uint32_t>((total * periods_per_second + 99) / 100);
  return true;
}

}  // namespace retrace
