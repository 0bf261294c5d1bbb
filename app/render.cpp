#include "app/render.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/raw_writer.h"
#include "platform/headless.h"
#include "runtime/show.h"

namespace retrace {

int render_show(const Options& options) {
  // A closed pipe must show up as a failed write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  OutputFile out;
  if (!out.open(options.render_path)) {
    std::fprintf(stderr, "retrace: %s\n", out.error().c_str());
    return 1;
  }
  RawWriter writer(out);
  HeadlessDisplay display(&writer);
  writer.display = &display;
  for (std::uint32_t period : options.key_periods) display.schedule_key(period);
  auto show = std::make_unique<Show>(display);
  start_up(*show);
  if (!out.commit()) {
    std::fprintf(stderr, "retrace: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace retrace
