/*
 * Sets the start time first, then parses, so a refused command line still leaves
 * process_start_time changed.
 */
#include "modules/module_request.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "run/option_parser.h"
#include "run/startup_clock.h"

namespace retrace {

bool options_of_request(const ModuleRequest& request, Options& options) {
  process_start_time = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(request.start_ns));
  std::string error;
  if (parse_options(static_cast<int>(request.argument_count), request.arguments, options, error)) return true;
  // The error text is local and run_request returns only 2, so the reason must be printed here.
  std::fprintf(stderr, "retrace: %s\n", error.c_str());
  return false;
}

}  // namespace retrace
