#pragma once
// A command file run through a player line by line, as if typed. A bad line
// is reported with its line number ("tour.commands:3: unknown command
// 'jump'") and the rest still runs. `wait S` makes the next line due S
// seconds later: a live front end waits that long in real time, the
// headless reader advances its own clock.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "player/player.h"

namespace retrace {

class Script {
 public:
  using Clock = std::chrono::steady_clock;

  // `name` prefixes the errors: the file's name, or "commands" for standard input.
  Script(std::string name, std::string_view text);

  // Runs the next line on the player. Returns false when there was none left.
  // A front end takes the player's requests after each line, so that a
  // screenshot saves the period the lines before it went to.
  bool run_line(Player& player, Clock::time_point now);
  bool done() const { return next_ >= lines_.size(); }
  // How long the line just run asks to wait before the next (zero but after `wait`).
  Clock::duration wait() const { return wait_; }
  // Every error so far, "name:line: what", in order.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::string name_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  Clock::duration wait_{};
  std::vector<std::string> errors_;
};

}  // namespace retrace
