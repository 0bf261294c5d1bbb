// The show in the browser: the page calls web_run once per play; it returns
// when the show has ended, through its last step, a key press or web_stop.

#include <emscripten.h>

#include <memory>

#include "runtime/show.h"
#include "web/page_screen.h"
#include "web/web_display.h"

namespace {

retrace::WebDisplay* playing = nullptr;  // the display of the play under way, if any

}  // namespace

// Plays the show once, with a fresh display and a fresh show, and returns the
// number of its last display period.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t web_run() {
  auto display = std::make_unique<retrace::WebDisplay>();
  auto show = std::make_unique<retrace::Show>(*display);
  playing = display.get();
  retrace::page_screen().restart();
  retrace::start_up(*show);
  playing = nullptr;
  return display->period();
}

// Ends the play under way as soon as it can, without showing more periods:
// the page leaves watching for explore mode. The show runs on to its next key
// poll without waiting and then leaves as a key press would make it.
extern "C" EMSCRIPTEN_KEEPALIVE void web_stop() {
  if (playing != nullptr) playing->request_stop();
}
