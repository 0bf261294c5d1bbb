#pragma once
// How the program calls a front end that lives in a module (modules/modules.h).

#include "run/options.h"

namespace retrace {

class RunAhead;

// Loads `entry` from `module` and calls it with the run's request: the
// command line the options were parsed from, when the program started, and
// for explore mode the engine running ahead. Returns what the entry
// returned; or, when the module cannot be had, says so in one line ("no
// `what` support", and why) and returns 1.
int call_module(const char* module, const char* entry, const char* what, const Options& options,
                RunAhead* run_ahead);

}  // namespace retrace
