// The terminal module's entry points (modules/modules.h): the program's plain
// request made into the options that terminal play and explore mode take.
#include "modules/modules.h"
#include "run/options.h"

// Each entry point copies the caller's plain struct into an Options and passes it by reference to
// the hidden function that runs the mode, returning its exit status unchanged.
extern "C" [[gnu::visibility("hidden")]] int retrace_play_in_terminal(const retrace::Options& options);
extern "C" [[gnu::visibility("hidden")]] int retrace_explore_in_terminal(const retrace::Options& options);

namespace {

retrace::Options options_of(const retrace::TerminalRequest& request) {
  using namespace retrace;
  Options options;
  // Takes entries 0 to key_count - 1, so a count of 0 leaves the list empty.
  options.key_periods.assign(request.key_periods, request.key_periods + request.key_count);
  // A null string keeps the default that Options starts with.
  if (request.commands_path != nullptr) options.commands_path = request.commands_path;
  if (request.drawing != nullptr) options.terminal_drawing = request.drawing;
  options.start_period = request.start_period;
  options.has_start = request.has_start != 0;
  options.look = static_cast<Look>(request.look);
  options.stats = request.stats != 0;
  options.keep_open = request.keep_open != 0;
  options.terminal = true;
  return options;
}

}  // namespace

extern "C" int retrace_terminal_play(const retrace::TerminalRequest* request) {
  // The request must not be null; the temporary Options lives until the call returns.
  return retrace_play_in_terminal(options_of(*request));
}

extern "C" int retrace_terminal_explore(const retrace::TerminalRequest* request) {
  return retrace_explore_in_terminal(options_of(*request));
}
