#pragma once
// The front ends that live in modules, as the program calls them: each loads
// its module (modules/modules.h), hands it the run's request and returns the
// exit status, or says in one line why it cannot and returns 1.

#include "run/options.h"

namespace retrace {

// Plays the show in a window. Returns the exit status.
int play_in_window(const Options& options);

// Plays the show in the terminal it runs in (the terminal module). Returns
// the exit status: 2 when standard input or output is not a terminal.
int play_in_terminal(const Options& options);
// Explore mode in the terminal (the terminal module).
int explore_in_terminal(const Options& options);

// Explore mode: the show in a window with a video player's controls.
int explore_in_window(const Options& options);

}  // namespace retrace
