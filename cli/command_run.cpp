/*
 * Runs a commands file line by line against a player and an engine, with no window. Each turn of
 * the loop runs a line, prints the errors it added, drains the player's requests, and only then
 * moves the clock by that line's wait. The engine seeks only for screenshot requests.
 */
#include "cli/command_run.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "explore/player_screenshot.h"
#include "player/player.h"
#include "player/script.h"
#include "runtime/seek_engine.h"

namespace retrace {

int run_commands(const Options& options) {
  std::string text, error;
  if (!read_commands(options.commands_path, text, error)) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
  Script script(commands_name(options.commands_path), text);
  auto engine = std::make_unique<SeekEngine>(options.key_periods);
  // The player's own clock, which only `wait` moves on.
  std::chrono::steady_clock::time_point now{};
  Player player(engine->last_period(), options.has_start ? options.start_period : 0, options.has_start,
                options.look, now);
  int status = 0;
  // Counts the errors already printed; it is kept across lines, so with 2 printed and 3 held, only
  // errors()[2] goes out.
  std::size_t errors = 0;
  while (script.run_line(player, now)) {
    for (; errors < script.errors().size(); ++errors) {
      std::fprintf(stderr, "retrace: %s\n", script.errors()[errors].c_str());
      status = 1;
    }
    PlayerRequest request;
    while (player.take_request(request)) {
      // Quitting drops the requests and lines still left, but an earlier failure still gives 1.
      if (request.kind == PlayerRequest::Kind::quit) return status;
      if (request.kind != PlayerRequest::Kind::screenshot) continue;  // nothing to show them on
      const std::string name = save_screenshot(request, engine->seek(request.period), error);
      if (name.empty()) {
        std::fprintf(stderr, "retrace: the picture of period %u was not saved: %s\n", request.period, error.c_str());
        player.report_not_saved(error, now);
        status = 1;
      } else {
        std::fprintf(stderr, "retrace: period %u saved as %s\n", request.period, name.c_str());
        player.report_saved(name, now);
      }
    }
    now += script.wait();
    player.update(now);
  }
  return status;
}

}  // namespace retrace
