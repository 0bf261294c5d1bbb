// The show in the browser: the page calls web_run once per play; it returns
// when the show has ended, through its last step or a key press.

#include <emscripten.h>

#include <memory>

#include "runtime/show.h"
#include "web/web_display.h"

// Plays the show once, with a fresh display and a fresh show, and returns the
// number of its last display period.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t web_run() {
  auto display = std::make_unique<retrace::WebDisplay>();
  auto show = std::make_unique<retrace::Show>(*display);
  retrace::start_up(*show);
  return display->period();
}
