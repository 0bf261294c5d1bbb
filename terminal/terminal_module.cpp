// The terminal module's entry points (modules/modules.h): the program's
// request read back into the options that terminal play and explore mode take.
#include "modules/module_request.h"
#include "run/options.h"

extern "C" [[gnu::visibility("hidden")]] int retrace_play_in_terminal(const retrace::Options& options);
extern "C" [[gnu::visibility("hidden")]] int retrace_explore_in_terminal(const retrace::Options& options,
                                                                          retrace::RunAhead& run_ahead);

extern "C" int retrace_terminal_play(const retrace::ModuleRequest* request) {
  return retrace::run_request(*request, retrace_play_in_terminal);
}

extern "C" int retrace_terminal_explore(const retrace::ModuleRequest* request) {
  return retrace::run_request(*request, [request](const retrace::Options& options) {
    return retrace_explore_in_terminal(options, *request->run_ahead);
  });
}
