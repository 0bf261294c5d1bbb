// play_in_terminal and explore_in_terminal where there is no terminal front
// end (Windows: it is built on a Unix terminal's raw mode and signals). One
// line says so and what to use instead.

#include <cstdio>

#include "cli/front_ends.h"

namespace retrace {

namespace {

int not_offered() {
  std::fputs("retrace: --terminal is not offered on Windows; play in the window (leave out --terminal) "
             "or render with --render FILE\n",
             stderr);
  return 2;
}

}  // namespace

int play_in_terminal(const Options&) { return not_offered(); }
int explore_in_terminal(const Options&) { return not_offered(); }

}  // namespace retrace
