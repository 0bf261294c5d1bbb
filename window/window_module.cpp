// The window module's entry points (modules/modules.h): the program's plain
// request made into the options that window play and explore mode take.
#include <chrono>

#include "modules/modules.h"
#include "run/options.h"
#include "run/startup_clock.h"

// Both entry points copy the caller's plain request into an Options, pass it to one of these two
// functions and return its result unchanged. Hidden visibility means the two must be linked into
// the same binary as this code.
extern "C" [[gnu::visibility("hidden")]] int retrace_play_in_window(const retrace::Options& options);
extern "C" [[gnu::visibility("hidden")]] int retrace_explore_in_window(const retrace::Options& options, retrace::RunAhead& run_ahead);

namespace {

retrace::Options options_of(const retrace::WindowRequest& request) {
  using namespace retrace;
  // Sets a variable outside the returned options, so it happens on each call. start_ns must count
  // from the steady clock's own epoch: 1,500,000,000 means 1.5 s after it.
  process_start_time = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(request.start_ns));
  Options options;
  // Copies key_count elements; a count of 0 leaves the list empty.
  options.key_periods.assign(request.key_periods, request.key_periods + request.key_count);
  if (request.commands_path != nullptr) options.commands_path = request.commands_path;
  options.start_period = request.start_period;
  options.has_start = request.has_start != 0;
  // The cast checks nothing, so the number must be an enumerator's value.
  options.look = static_cast<Look>(request.look);
  options.renderer = static_cast<RendererChoice>(request.renderer);
  options.fullscreen = request.fullscreen != 0;
  options.integer_scale = request.integer_scale != 0;
  options.stats = request.stats != 0;
  return options;
}

}  // namespace

extern "C" int retrace_window_play(const retrace::WindowRequest* request) {
  return retrace_play_in_window(options_of(*request));
}

extern "C" int retrace_window_explore(const retrace::WindowRequest* request, retrace::RunAhead* run_ahead) {
  // Neither pointer may be null; run_ahead goes on by reference, so the callee works on the
  // caller's object.
  return retrace_explore_in_window(options_of(*request), *run_ahead);
}
