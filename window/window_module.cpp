// The window module's entry points (modules/modules.h): the program's
// request read back into the options that window play and explore mode take.
#include "modules/module_request.h"
#include "modules/modules.h"
#include "run/options.h"

extern "C" RETRACE_MODULE_PRIVATE int retrace_play_in_window(const retrace::Options& options);
extern "C" RETRACE_MODULE_PRIVATE int retrace_explore_in_window(const retrace::Options& options, retrace::RunAhead& run_ahead);

extern "C" int retrace_window_play(const retrace::ModuleRequest* request) {
  return retrace::run_request(*request, retrace_play_in_window);
}

extern "C" int retrace_window_explore(const retrace::ModuleRequest* request) {
  return retrace::run_request(*request, [request](const retrace::Options& options) {
    return retrace_explore_in_window(options, *request->run_ahead);
  });
}
