/*
 * Cuts the text into lines once, then hands them to the player one per call, collecting errors
 * instead of stopping at them.
 */
#include "player/script.h"

namespace retrace {

Script::Script(std::string name, std::string_view text) : name_(std::move(name)) {
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines_.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Text ending in a newline yields an extra empty line: "a\n" gives "a" and "", and the last is
  // dropped.
  if (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
}

bool Script::run_line(Player& player, Clock::time_point now) {
  wait_ = {};
  if (done()) return false;
  const std::size_t number = ++next_;
  const Executed done = player.execute(lines_[number - 1], now);
  if (!done.ok) errors_.push_back(name_ + ":" + std::to_string(number) + ": " + done.error);
  if (done.wait) wait_ = done.wait_for;
  return true;
}

}  // namespace retrace
