/*
 * Loads a front end's entry point and calls it with a request built from local variables, so the
 * request and its pointer array last only until the entry returns.
 */
#include "cli/module_call.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/modules.h"
#include "run/startup_clock.h"

namespace retrace {

int call_module(const char* module, const char* entry, const char* what, const Options& options,
                RunAhead* run_ahead) {
  std::string error;
  // The cast checks nothing: the loaded function's real signature has to match ModuleEntry.
  auto call = reinterpret_cast<ModuleEntry>(load_module_entry(module, entry, error));
  if (call == nullptr) {
    std::fprintf(stderr, "retrace: no %s support (%s); use --render FILE to render the show\n", what, error.c_str());
    return 1;
  }
  std::vector<const char*> arguments;
  for (const std::string& argument : options.arguments) arguments.push_back(argument.c_str());
  arguments.push_back(nullptr);  // as argv ends
  ModuleRequest request{};
  using std::chrono::nanoseconds;
  request.start_ns = std::chrono::duration_cast<nanoseconds>(process_start_time.time_since_epoch()).count();
  request.arguments = arguments.data();
  // The closing null is not counted.
  request.argument_count = static_cast<std::uint32_t>(options.arguments.size());
  request.run_ahead = run_ahead;
  return call(&request);
}

}  // namespace retrace
