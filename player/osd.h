#pragma once
// On-screen messages, as video players show them: a short line that says
// what a command changed or what went wrong, gone after a moment; the lasting
// paused mark; the timeline bar shown for a moment after a keyboard seek.

#include <chrono>
#include <string>
#include <vector>

namespace retrace {

class Osd {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr auto message_time = std::chrono::milliseconds(1500);
  static constexpr auto error_time = std::chrono::milliseconds(3000);
  static constexpr auto bar_time = std::chrono::milliseconds(1500);
  static constexpr std::size_t most_lines = 3;

  // A new message replaces the one shown, as in video players; an error
  // stays below it (up to most_lines in all, the newest last).
  void message(std::string text, Clock::time_point now);
  void error(std::string text, Clock::time_point now);
  void show_bar(Clock::time_point now);

  // The lines shown at `now`, oldest first.
  std::vector<std::string> lines(Clock::time_point now) const;
  bool bar(Clock::time_point now) const { return now < bar_until_; }
  // When something shown here next goes (the far future when nothing will).
  Clock::time_point next_change(Clock::time_point now) const;

 private:
  struct Line {
    std::string text;
    Clock::time_point until;
    bool error = false;
  };
  std::vector<Line> lines_;
  Clock::time_point bar_until_{};
};

}  // namespace retrace
