// play_in_terminal and explore_in_terminal: the terminal front end lives in its own module
// (modules/modules.h), loaded only when the show is played in a terminal.

#include "cli/front_ends.h"
#include "cli/module_call.h"
#include "explore/run_ahead.h"
#include "modules/modules.h"

namespace retrace {

int play_in_terminal(const Options& options) {
  return call_module(terminal_module, terminal_entry, "terminal", options, nullptr);
}

int explore_in_terminal(const Options& options) {
  // As in the window: the engine runs ahead while the module loads and the
  // terminal is asked what it can draw.
  RunAhead run_ahead(options.key_periods);
  return call_module(terminal_module, terminal_explore_entry, "terminal", options, &run_ahead);
}

}  // namespace retrace
