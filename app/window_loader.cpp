// play_in_window: the window lives in its own module (app/modules.h), loaded
// only when the show is played in a window.

#include <cstdio>
#include <string>

#include "app/modules.h"
#include "app/render.h"

namespace retrace {

int play_in_window(const Options& options) {
#ifdef RETRACE_WINDOW
  using PlayInWindow = int (*)(const Options& options);
  std::string error;
  auto entry = reinterpret_cast<PlayInWindow>(load_module_entry(window_module, window_entry, error));
  if (entry != nullptr) return entry(options);
  std::fprintf(stderr, "retrace: no window support (%s); use --render FILE to render the show\n", error.c_str());
#else
  (void)options;
  std::fprintf(stderr, "retrace: this build has no window; use --render FILE to render the show\n");
#endif
  return 1;
}

}  // namespace retrace
