// play_in_terminal and explore_in_terminal: the terminal front end lives in its own module
// (app/modules.h), loaded only when the show is played in a terminal.

#include <cstdio>
#include <string>

#include "app/modules.h"
#include "app/render.h"

namespace retrace {

namespace {

int run_terminal_entry(const char* entry_name, const Options& options) {
  using TerminalEntry = int (*)(const Options& options);
  std::string error;
  auto entry = reinterpret_cast<TerminalEntry>(load_module_entry(terminal_module, entry_name, error));
  if (entry != nullptr) return entry(options);
  std::fprintf(stderr, "retrace: no terminal support (%s); use --render FILE to render the show\n", error.c_str());
  return 1;
}

}  // namespace

int play_in_terminal(const Options& options) { return run_terminal_entry(terminal_entry, options); }

int explore_in_terminal(const Options& options) { return run_terminal_entry(terminal_explore_entry, options); }

}  // namespace retrace
