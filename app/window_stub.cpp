// Used when the window backend is not built in.
#ifndef RETRACE_WINDOW
#include <cstdio>

#include "app/render.h"

namespace retrace {

int play_in_window(const Options&) {
  std::fprintf(stderr, "retrace: this build has no window; use --render FILE to render the show\n");
  return 1;
}

}  // namespace retrace
#endif
