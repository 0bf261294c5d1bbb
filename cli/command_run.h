#pragma once
// `retrace --commands FILE` without a window: the player's commands run
// headless against the seek engine, for scripted captures on a machine with
// no display. `wait` advances the player's clock instead of waiting.

#include "run/options.h"

namespace retrace {

// Returns the exit status: 1 when a line was bad or a screenshot not saved
// (the rest still ran), else 0.
int run_commands(const Options& options);

}  // namespace retrace
