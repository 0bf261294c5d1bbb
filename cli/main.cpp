// retrace: plays the show in a window, or renders it headless.

#include <cstdio>
#include <string>
#include <vector>

#include "capture/render.h"
#include "cli/command_run.h"
#include "cli/front_ends.h"
#include "cli/program_start.h"
#include "cli/version.h"
#include "run/option_parser.h"
#include "run/option_texts.h"
#include "run/options.h"

// Turns the command line into Options, then hands over to the one mode chosen, whose result is the
// exit status.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments = retrace::program_arguments(argc, argv);
  // These point into the strings of `arguments`, which must stay alive and unchanged while the
  // pointers are in use.
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);  // as argv ends
  retrace::Options options;
  std::string error;
  // The count leaves out the closing null: `retrace --help` passes 2 with three pointers.
  if (!retrace::parse_options(static_cast<int>(arguments.size()), pointers.data(), options, error)) {
    std::fprintf(stderr, "retrace: %s\n%s", error.c_str(), retrace::usage_hint);
    // A bad command line gives 2, before any mode has started.
    return 2;
  }
  switch (options.mode) {
    case retrace::Options::Mode::help:
      std::fputs(retrace::usage_text().c_str(), stdout);
      return 0;
    case retrace::Options::Mode::version:
      std::printf("retrace %s\n", retrace::program_version);
      return 0;
    case retrace::Options::Mode::render:
      return retrace::render_show(options);
    case retrace::Options::Mode::screenshot:
      return retrace::render_screenshot(options);
    case retrace::Options::Mode::play:
      return options.terminal ? retrace::play_in_terminal(options) : retrace::play_in_window(options);
    case retrace::Options::Mode::commands:
      return retrace::run_commands(options);
    case retrace::Options::Mode::explore:
      return options.terminal ? retrace::explore_in_terminal(options) : retrace::explore_in_window(options);
  }
  // Each case above returns, so only a mode value outside them gets here.
  return 1;
}
