#pragma once
// `retrace --commands FILE` without a window: explore mode's session run
// headless, for scripted captures on a machine with no display. Its clock
// is its own: `wait` moves it on instead of waiting. Lines are read as they
// arrive (a pipe, a FIFO, the --ipc socket's clients), and the run ends with
// the command file, at `quit`, or at a signal.

#include "run/options.h"

namespace retrace {

// Returns the exit status: 1 when a line was bad or a screenshot not saved
// (the rest still ran), 128 + N after signal N, else 0.
int run_commands(const Options& options);

}  // namespace retrace
