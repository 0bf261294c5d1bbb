// Plays the show in a window: the show on a thread of its own, paced by
// SdlDisplay's 70 Hz clock; this thread runs the window (SDL wants its video
// calls on the thread that started it) and watches for the ways out.
#ifdef RETRACE_WINDOW

#include <time.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "modules/modules.h"
#include "run/interrupts.h"
#include "run/options.h"
#include "run/startup_clock.h"
#include "run/stats.h"
#include "runtime/show.h"
#include "window/sdl_window.h"

namespace retrace {

namespace {

// The longest the window sleeps between looks at the interrupt flag.
constexpr int flag_check_ms = 50;

}  // namespace

}  // namespace retrace

// Called by the module's entry (window/window_module.cpp) with the request made into
// options; kept out of the module's exported names.
extern "C" RETRACE_MODULE_PRIVATE int retrace_play_in_window(const retrace::Options& options) {
  using namespace retrace;
  // Before the window shows, so that no interrupt finds the default action.
  InterruptGuard interrupts;
  PictureMailbox mailbox;
  SdlWindow window;
  window.set_look(options.look);
  window.set_integer_scale(options.integer_scale);
  window.set_renderer(options.renderer);
  window.set_sync(options.sync);
  window.set_refresh_multiple(options.refresh_multiple);
  std::string error;
  if (!window.open(options.fullscreen, mailbox, error)) {
    std::fprintf(stderr, "retrace: no display for the window (%s); use --render FILE to play without one\n",
                 error.c_str());
    return 1;
  }

  SdlDisplay display(mailbox);
  for (std::uint32_t period : options.key_periods) display.schedule_key(period);
  auto show = std::make_unique<Show>(display);
  PeriodTimer timer(&show->progress.frame);
  if (options.stats) display.set_timer(&timer);
  std::atomic<bool> show_ended{false};
  std::thread show_thread = start_unsignalled([&] {
    display.start_clock();
    start_up(*show);
    show_ended = true;
    mailbox.wake();
  });

  // Play time and its cost from here on: what watching takes, without the
  // start-up's one-off work.
  const auto play_start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_seconds();
  int status = 0;
  while (!show_ended) {
    const SdlWindow::Input input = window.pump(flag_check_ms);
    for (int i = 0; i < input.keys; ++i) display.press_key();
    if (input.closed) {
      // Closing the window is a key press, so the show leaves the way it
      // would on the PC. The stop request is this port's addition: without
      // it a close during the boot sequence, which polls no keys, would
      // leave the window up for half a minute.
      display.press_key();
      display.request_stop();
      break;
    }
    if (input.lost) {
      std::fprintf(stderr, "retrace: %s: %s\n", input.draw_failed ? "cannot draw the window" : "lost the display",
                   window.error().c_str());
      display.request_stop();
      status = 1;
      break;
    }
    if (interrupts.signal() != 0) {
      std::fprintf(stderr, "retrace: interrupted\n");
      display.request_stop();
      status = 128 + interrupts.signal();
      break;
    }
  }
  // The window goes first so that the screen is back at once; the show
  // needs at most until its next poll once it is stopped.
  const std::string drawer = window.drawer();
  const auto first_drawn = window.first_drawn();
  const std::vector<std::string> presentation = window.presentation_lines();
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  const double play_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - play_start).count();
  window.close();
  show_thread.join();
  if (options.stats) {
    const PacingStats pacing = pacing_stats(display.stats());
    print_stats(stderr, timer, &pacing);
    for (const std::string& line : presentation) std::fprintf(stderr, "%s\n", line.c_str());
    std::vector<LookCost> costs;
    for (Look look : all_looks) costs.push_back({look_name(look), window.draw_cost(look).frame_ns});
    print_look_costs(stderr, drawer, costs);
    print_process_cost(stderr, cpu_seconds, play_seconds);
    if (first_drawn != std::chrono::steady_clock::time_point{})
      std::fprintf(stderr, "first picture drawn %.1f ms after start\n",
                   std::chrono::duration<double, std::milli>(first_drawn - process_start_time).count());
  }
  return status;
}


#endif
