#pragma once
// What a run of the program is asked for: where the pictures go, which keys
// are pressed, how the window or the terminal draws. The show takes no input;
// these belong to the port. The command line fills them
// (run/option_parser.h, from the table in run/option_table.h); a module
// parses the same command line again from the request it is handed.

#include <cstdint>
#include <string>
#include <vector>

#include "looks/renderer_choice.h"
#include "pacing/presentation_policy.h"
#include "platform/screen_look.h"
#include "run/output_format.h"
#include "runtime/show_periods.h"

namespace retrace {

// A video's frame rate as a fraction (--fps RATE); 0 / 1 when not given: one
// frame per display period, 70 a second.
struct FrameRate {
  std::uint32_t num = 0, den = 1;
  bool given() const { return num != 0; }
  double hz() const { return static_cast<double>(num) / static_cast<double>(den); }
  bool operator==(const FrameRate&) const = default;
};

struct Options {
  enum class Mode { play, explore, render, screenshot, commands, help, version } mode = Mode::play;
  std::string render_path;                 // --render FILE ("-": standard output)
  OutputFormat render_format = OutputFormat::raw;  // chosen from render_path's name
  std::uint32_t screenshot_period = 0;     // --screenshot N FILE
  std::string screenshot_path;
  bool has_period_range = false;           // --periods A-B (inclusive)
  std::uint32_t first_period = 0;
  std::uint32_t last_period = show_last_period;
  int scale = 0;                           // --scale N; 0 when not given
  bool quiet = false;                      // --quiet: no progress display
  std::vector<std::uint32_t> key_periods;  // --key-at N, repeatable
  bool fullscreen = false;
  std::string commands_path;               // --commands FILE ("-": standard input)
  std::string ipc_path;                    // --ipc PATH: a socket that takes explore mode's commands
  bool has_start = false;                  // --start N or m:ss.ss: explore opens paused there
  std::uint32_t start_period = 0;
  Look look = Look::sharp;                 // --look NAME: how the window draws the picture
  bool integer_scale = false;              // --integer-scale: a whole multiple of 200 rows
  RendererChoice renderer = RendererChoice::automatic;  // --renderer NAME: who draws the window's looks
  SyncMode sync = SyncMode::even;          // --sync NAME: how the periods meet the display's refreshes
  bool has_sync = false;
  bool refresh_multiple = false;           // --refresh 70: fullscreen at a mode of a multiple of 70 Hz
  FrameRate fps;                           // --fps RATE: a render's frames a second
  bool stats = false;                      // --stats: work and pacing table after the run
  bool terminal = false;                   // --terminal[=HOW]: play in the terminal it runs in
  std::string terminal_drawing;            // HOW: blocks, sixel or kitty; empty: as the terminal answers
  bool keep_open = false;                  // --keep-open: hold the last picture until q
  std::vector<std::string> arguments;      // the command line these were parsed from, argv[0] first
};

// The last display period of the run the options ask for: the whole show, or
// up to the first poll that finds a --key-at key.
inline std::uint32_t run_last_period(const Options& options) { return run_last_period(options.key_periods); }

}  // namespace retrace
