/*
 * Keeps a short list of timed lines and the time the bar ends, both measured against the `now` a
 * caller passes in, so no timer runs here. Expired lines are erased when the next line is added;
 * until then lines() and next_change() step over them.
 */
#include "player/osd.h"

#include <algorithm>

namespace retrace {

void Osd::message(std::string text, Clock::time_point now) {
  // The new message takes the place of the last one that was not an error.
  std::erase_if(lines_, [&](const Line& l) { return !l.error || l.until <= now; });
  lines_.push_back({std::move(text), now + message_time, false});
  while (lines_.size() > most_lines) lines_.erase(lines_.begin());
}

void Osd::error(std::string text, Clock::time_point now) {
  // Running messages are kept here, unlike in message(), so a fourth live line pushes out the
  // oldest, error or not.
  std::erase_if(lines_, [&](const Line& l) { return l.until <= now; });
  lines_.push_back({std::move(text), now + error_time, true});
  while (lines_.size() > most_lines) lines_.erase(lines_.begin());
}

void Osd::show_bar(Clock::time_point now) { bar_until_ = now + bar_time; }

std::vector<std::string> Osd::lines(Clock::time_point now) const {
  std::vector<std::string> shown;
  for (const Line& l : lines_)
    if (now < l.until) shown.push_back(l.text);
  return shown;
}

Osd::Clock::time_point Osd::next_change(Clock::time_point now) const {
  Clock::time_point next = Clock::time_point::max();
  for (const Line& l : lines_)
    if (l.until > now) next = std::min(next, l.until);
  if (bar_until_ > now) next = std::min(next, bar_until_);
  return next;
}

}  // namespace retrace
