// play_in_window and explore_in_window: the window lives in its own module (app/modules.h), loaded
// only when the show is played in a window.

#include <cstdio>
#include <string>

#include "app/modules.h"
#include "app/render.h"
#include "app/run_ahead.h"

namespace retrace {

namespace {

int run_window_entry(const char* entry_name, const Options& options) {
#ifdef RETRACE_WINDOW
  using WindowEntry = int (*)(const Options& options);
  std::string error;
  auto entry = reinterpret_cast<WindowEntry>(load_module_entry(window_module, entry_name, error));
  if (entry != nullptr) return entry(options);
  std::fprintf(stderr, "retrace: no window support (%s); use --render FILE to render the show\n", error.c_str());
#else
  (void)entry_name;
  (void)options;
  std::fprintf(stderr, "retrace: this build has no window; use --render FILE to render the show\n");
#endif
  return 1;
}

}  // namespace

int play_in_window(const Options& options) { return run_window_entry(window_entry, options); }

int explore_in_window(const Options& options) {
#ifdef RETRACE_WINDOW
  // The engine runs ahead while the module loads and the window opens.
  RunAhead run_ahead(options.key_periods);
  using ExploreEntry = int (*)(const Options& options, RunAhead& run_ahead);
  std::string error;
  auto entry = reinterpret_cast<ExploreEntry>(load_module_entry(window_module, explore_entry, error));
  if (entry != nullptr) return entry(options, run_ahead);
  std::fprintf(stderr, "retrace: no window support (%s); use --render FILE to render the show\n", error.c_str());
  return 1;
#else
  return run_window_entry(explore_entry, options);
#endif
}

}  // namespace retrace
