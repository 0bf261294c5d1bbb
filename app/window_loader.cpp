// play_in_window and explore_in_window: the window lives in its own module (app/modules.h), loaded
// only when the show is played in a window.

#include <chrono>
#include <cstdio>
#include <string>

#include "app/modules.h"
#include "app/options.h"
#include "app/render.h"
#include "app/startup_clock.h"

namespace retrace {

namespace {

// Serves both entry points, which differ only in the entry name looked up in the module. The
// result is the module's own return value once it is entered, and 1 when the load fails or the
// build has no window.
int run_window_entry(const char* entry_name, const Options& options) {
#ifdef RETRACE_WINDOW
  std::string error;
  auto entry = reinterpret_cast<WindowEntry>(load_module_entry(window_module, entry_name, error));
  if (entry != nullptr) {
    // Value-initialised, so a field not assigned below reaches the module as zero.
    WindowRequest request{};
    using std::chrono::nanoseconds;
    // Sent as a plain count of nanoseconds since the epoch of the clock behind process_start_time,
    // so it means something only to a reader of that same clock.
    request.start_ns = std::chrono::duration_cast<nanoseconds>(process_start_time.time_since_epoch()).count();
    // Borrowed, not copied: the pointer aims into the caller's options, which must stay unchanged
    // until entry returns.
    request.key_periods = options.key_periods.data();
    request.key_count = static_cast<std::uint32_t>(options.key_periods.size());
    request.start_period = options.start_period;
    request.look = static_cast<std::uint8_t>(options.look);
    request.fullscreen = options.fullscreen;
    request.integer_scale = options.integer_scale;
    request.stats = options.stats;
    request.has_start = options.has_start;
    return entry(&request);
  }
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

int explore_in_window(const Options& options) { return run_window_entry(explore_entry, options); }

}  // namespace retrace
