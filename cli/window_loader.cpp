// play_in_window and explore_in_window: the window lives in its own module (modules/modules.h), loaded
// only when the show is played in a window.

#include <cstdio>

#include "cli/front_ends.h"
#include "cli/module_call.h"
#include "explore/run_ahead.h"
#include "modules/modules.h"

namespace retrace {

#ifdef RETRACE_WINDOW
int play_in_window(const Options& options) {
  return call_module(window_module, window_entry, "window", options, nullptr);
}

int explore_in_window(const Options& options) {
  // The engine runs ahead while the module loads and the window opens.
  RunAhead run_ahead(options.key_periods);
  return call_module(window_module, explore_entry, "window", options, &run_ahead);
}
#else
namespace {
int say_no_window() {
  std::fprintf(stderr, "retrace: this build has no window; use --render FILE to render the show\n");
  return 1;
}
}  // namespace

int play_in_window(const Options&) { return say_no_window(); }
int explore_in_window(const Options&) { return say_no_window(); }
#endif

}  // namespace retrace
