// Plays the show in the terminal it runs in: the show on a thread of its own,
// paced by PacedDisplay's 70 Hz clock; this thread reads the keys, follows
// the terminal's size and writes the newest picture each time the terminal
// has taken the last one.

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pacing/paced_display.h"
#include "pacing/picture_mailbox.h"
#include "platform/colours.h"
#include "platform/period_timer.h"
#include "run/options.h"
#include "run/stats.h"
#include "runtime/show.h"
#include "terminal/capabilities.h"
#include "terminal/input_decoder.h"
#include "terminal/kitty_graphics.h"
#include "terminal/picture_drawer.h"
#include "terminal/terminal_io.h"
#include "terminal/tty_session.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

// What --stats names as the drawing: the one chosen where it drew, and the
// blocks with the reason where they stood in for it.
std::string drawings_used(const bool (&drawn_with)[4], TermDrawing chosen, const std::string& fallback) {
  const std::string name = drawing_name(chosen);
  if (chosen == TermDrawing::blocks || !drawn_with[static_cast<int>(TermDrawing::blocks)]) return name;
  if (drawn_with[static_cast<int>(chosen)]) return name + ", and blocks in its place (" + fallback + ")";
  return "blocks in place of " + name + " (" + fallback + ")";
}

struct TerminalCounts {
  std::uint64_t pictures = 0;  // pictures written
  std::uint64_t skipped = 0;   // periods replaced before the terminal could take them
  std::uint64_t bytes = 0;
};

}  // namespace

}  // namespace retrace

// Called by the module's entry (terminal/terminal_module.cpp) with the request made into
// options; kept out of the module's exported names.
extern "C" [[gnu::visibility("hidden")]] int retrace_play_in_terminal(const retrace::Options& options) {
  using namespace retrace;
  TtySession tty;
  std::string error;
  if (!tty.open(STDIN_FILENO, STDOUT_FILENO, false, error)) {
    std::fprintf(stderr, "retrace: --terminal plays in a terminal, and %s\n", error.c_str());
    return 2;
  }
  InputDecoder decoder;
  std::vector<TermEvent> events;
  TermDrawing asked = TermDrawing::automatic;
  find_drawing(options.terminal_drawing, asked);
  const TermReplies replies = ask_terminal(tty, decoder, events);
  TermDrawing drawing = choose_drawing(asked, replies);
  std::unique_ptr<PictureDrawer> drawer;
  if (drawing != TermDrawing::blocks) {
    drawer = make_graphics_drawer(drawing);
  }
  if (!drawer) {
    drawing = TermDrawing::blocks;
    drawer = std::make_unique<BlocksDrawer>();
  }
  const auto area_now = [&] {
    const TtySession::Size size = tty.size();
    const CellSize cell = cell_size(replies, size.cols, size.rows, size.width_px, size.height_px);
    return DrawArea{size.cols, size.rows, cell.w, cell.h};
  };
  DrawArea area = area_now();
  drawer->set_area(area);

  // The show.
  MailboxPicture picture;
  bool have_picture = false;
  PictureMailbox mailbox([] {
    TtySession::wake();
    return true;
  });
  PacedDisplay display(&mailbox);
  for (std::uint32_t period : options.key_periods) display.schedule_key(period);
  auto show = std::make_unique<Show>(display);
  PeriodTimer timer(&show->progress.frame);
  if (options.stats) display.set_timer(&timer);
  std::atomic<bool> show_ended{false};
  std::thread show_thread([&] {
    // The signals are this thread's to act on, not the show's.
    TtySession::keep_signals_off_this_thread();
    display.start_clock();
    start_up(*show);
    show_ended = true;
    TtySession::wake();
  });

  int status = 0;
  bool quit = false, gone = false;
  TerminalCounts counts;
  std::uint64_t seen = 0;
  std::string out;
  std::array<std::uint8_t, colour_entries * 3> palette{};
  // The ways the pictures were drawn (by TermDrawing), and why the blocks
  // stood in for sixel or kitty where they did.
  bool drawn_with[4] = {};
  std::string fallback;
  const auto started = Clock::now();
  while (!quit) {
    for (const TermEvent& e : events) {
      if (e.kind != TermEvent::Kind::key) continue;
      if (e.key == TermKey::interrupt) {
        status = 128 + SIGINT;
        quit = true;
      } else if (e.key == TermKey::escape || (e.key == TermKey::character && (e.character == 'q' || e.character == 'Q'))) {
        quit = true;
      } else {
        display.press_key();  // as on the PC: the show ends at its next look at the keyboard
      }
    }
    events.clear();
    if (quit) break;
    if (const int signal = TtySession::interrupt_signal()) {
      status = 128 + signal;
      break;
    }
    bool redraw = false;
    if (TtySession::take_resized()) {
      const DrawArea now = area_now();
      if (!(now == area)) {
        area = now;
        drawer->set_area(area);
        out += "\x1b[0m\x1b[2J";  // what lies outside the new area
        redraw = true;
      }
    }
    if (TtySession::take_redraw()) {  // the terminal taken again after a stop: a new screen
      drawer->invalidate();
      out += "\x1b[0m\x1b[2J";
      redraw = true;
    }
    if (mailbox.take(picture, seen, &counts.skipped)) {
      have_picture = true;
      redraw = true;
    }
    if (redraw && have_picture) {
      convert_colour_table(picture.dac.data(), rgb_layout, palette.data());
      drawer->draw(picture.pixels.data(), palette.data(), out);
      if (!out.empty()) {
        // Once a kitty picture is on the screen, leaving deletes it (and
        // only then: tmux would take the deleting APC for a title).
        if (drawer->drawn_with() == TermDrawing::kitty && !drawn_with[static_cast<int>(TermDrawing::kitty)])
          tty.set_extra_restore(kitty_delete_all);
        drawn_with[static_cast<int>(drawer->drawn_with())] = true;
        if (const char* reason = drawer->fallback_reason()) fallback = reason;
        ++counts.pictures;
        counts.bytes += out.size();
        if (!tty.write_all(out)) {
          if (TtySession::interrupt_signal() == 0) gone = true;
          out.clear();
          continue;
        }
        out.clear();
      }
    }
    if (gone) break;
    if (show_ended && !options.keep_open) {
      // Whatever came after the last picture taken is in the mailbox still.
      if (mailbox.take(picture, seen, &counts.skipped)) continue;
      break;
    }
    if (!read_input(tty, decoder, -1, events)) {
      gone = true;
      break;
    }
  }
  display.press_key();
  display.request_stop();
  show_thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  tty.close();
  // A line that hangs up both ends the input and sends SIGHUP: it is the
  // signal's way out, whichever came first.
  if (gone && TtySession::interrupt_signal() == SIGHUP) {
    gone = false;
    status = 128 + SIGHUP;
  }
  if (gone) {
    std::fprintf(stderr, "retrace: the terminal went away\n");
    status = 1;
  } else if (status > 128) {
    std::fprintf(stderr, "retrace: interrupted\n");
  }
  // Blocks where sixel or kitty was asked for by name: why.
  if (asked != TermDrawing::automatic && !fallback.empty())
    std::fprintf(stderr, "retrace: drew blocks in place of %s: %s\n", drawing_name(drawing), fallback.c_str());
  if (options.stats) {
    const PacingStats pacing = pacing_stats(display.stats());
    print_stats(stderr, timer, &pacing);
    std::fprintf(stderr,
                 "terminal: %s at %dx%d cells: %llu pictures written, %llu periods dropped (the terminal was "
                 "still taking the picture before), %llu bytes, %.0f bytes/s\n",
                 drawings_used(drawn_with, drawing, fallback).c_str(), area.cols, area.rows, static_cast<unsigned long long>(counts.pictures),
                 static_cast<unsigned long long>(counts.skipped), static_cast<unsigned long long>(counts.bytes),
                 seconds > 0 ? static_cast<double>(counts.bytes) / seconds : 0.0);
  }
  return status;
}
