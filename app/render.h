#pragma once
#include "app/options.h"

namespace retrace {

// Plays the show headless into options.render_path. Returns the exit status.
int render_show(const Options& options);

// Plays the show in a window. Returns the exit status.
int play_in_window(const Options& options);

}  // namespace retrace
