#pragma once
// In the window's and the terminal's modules: the program's request
// (modules/modules.h) read back into the options of the run.

#include "modules/modules.h"
#include "run/options.h"

namespace retrace {

// Parses the request's command line with the program's own option table and
// takes the program's start as the run's (run/startup_clock.h). False, having
// said why in one line, when the command line is not one this module takes.
bool options_of_request(const ModuleRequest& request, Options& options);

// What an entry point returns: `front_end` run with the request's options,
// or 2 (a bad command line) when they cannot be read.
template <class FrontEnd>
int run_request(const ModuleRequest& request, FrontEnd&& front_end) {
  Options options;
  return options_of_request(request, options) ? front_end(options) : 2;
}

}  // namespace retrace
