// play_in_window and explore_in_window: the window lives in its own module (modules/modules.h), loaded
// only when the show is played in a window.

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/front_ends.h"
#include "explore/run_ahead.h"
#include "modules/modules.h"
#include "run/options.h"
#include "run/startup_clock.h"

namespace retrace {

namespace {

#ifdef RETRACE_WINDOW
// The options as the window module takes them; pointers into `options`.
WindowRequest window_request(const Options& options) {
  WindowRequest request{};
  using std::chrono::nanoseconds;
  request.start_ns = std::chrono::duration_cast<nanoseconds>(process_start_time.time_since_epoch()).count();
  request.key_periods = options.key_periods.data();
  request.key_count = static_cast<std::uint32_t>(options.key_periods.size());
  request.commands_path = options.commands_path.empty() ? nullptr : options.commands_path.c_str();
  request.start_period = options.start_period;
  request.look = static_cast<std::uint8_t>(options.look);
  request.renderer = static_cast<std::uint8_t>(options.renderer);
  request.fullscreen = options.fullscreen;
  request.integer_scale = options.integer_scale;
  request.stats = options.stats;
  request.has_start = options.has_start;
  return request;
}

void say_no_window(const std::string& error) {
  std::fprintf(stderr, "retrace: no window support (%s); use --render FILE to render the show\n", error.c_str());
}
#else
void say_no_window() {
  std::fprintf(stderr, "retrace: this build has no window; use --render FILE to render the show\n");
}
#endif

}  // namespace

int play_in_window(const Options& options) {
#ifdef RETRACE_WINDOW
  std::string error;
  auto entry = reinterpret_cast<WindowEntry>(load_module_entry(window_module, window_entry, error));
  if (entry == nullptr) {
    say_no_window(error);
    return 1;
  }
  const WindowRequest request = window_request(options);
  return entry(&request);
#else
  (void)options;
  say_no_window();
  return 1;
#endif
}

int explore_in_window(const Options& options) {
#ifdef RETRACE_WINDOW
  // The engine runs ahead while the module loads and the window opens.
  RunAhead run_ahead(options.key_periods);
  std::string error;
  auto entry = reinterpret_cast<WindowExploreEntry>(load_module_entry(window_module, explore_entry, error));
  if (entry == nullptr) {
    say_no_window(error);
    return 1;
  }
  const WindowRequest request = window_request(options);
  return entry(&request, &run_ahead);
#else
  (void)options;
  say_no_window();
  return 1;
#endif
}

}  // namespace retrace
