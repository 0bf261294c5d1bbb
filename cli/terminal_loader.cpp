// play_in_terminal and explore_in_terminal: the terminal front end lives in its own module
// (modules/modules.h), loaded only when the show is played in a terminal.

#include <cstdio>
#include <string>

#include "cli/front_ends.h"
#include "modules/modules.h"

namespace retrace {

namespace {

int run_terminal_entry(const char* entry_name, const Options& options) {
  std::string error;
  auto entry = reinterpret_cast<TerminalEntry>(load_module_entry(terminal_module, entry_name, error));
  if (entry == nullptr) {
    std::fprintf(stderr, "retrace: no terminal support (%s); use --render FILE to render the show\n", error.c_str());
    return 1;
  }
  TerminalRequest request{};
  request.key_periods = options.key_periods.data();
  request.key_count = static_cast<std::uint32_t>(options.key_periods.size());
  request.commands_path = options.commands_path.empty() ? nullptr : options.commands_path.c_str();
  request.drawing = options.terminal_drawing.c_str();
  request.start_period = options.start_period;
  request.look = static_cast<std::uint8_t>(options.look);
  request.stats = options.stats;
  request.has_start = options.has_start;
  request.keep_open = options.keep_open;
  return entry(&request);
}

}  // namespace

int play_in_terminal(const Options& options) { return run_terminal_entry(terminal_entry, options); }

int explore_in_terminal(const Options& options) { return run_terminal_entry(terminal_explore_entry, options); }

}  // namespace retrace
