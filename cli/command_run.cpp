/*
 * Runs an explore session with no display, fed by a command file, a socket or both. Each pass of
 * the loop hands over the events of the last wait, runs the session, then either jumps the clock
 * to the next due line or blocks for input. Results go out through a front end that writes
 * messages to stderr and answers to the channels.
 */
#include "cli/command_run.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "explore/command_channels.h"
#include "explore/player_screenshot.h"
#include "explore/run_ahead.h"
#include "run/interrupts.h"
#include "session/explore_session.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

// Nothing to show, nowhere to go fullscreen: files and words only.
class HeadlessFrontEnd : public SessionFrontEnd {
 public:
  HeadlessFrontEnd(CommandChannels& channels, const InterruptGuard& interrupts)
      : channels_(channels), interrupts_(interrupts) {}

  void present(const Presentation&) override {}
  SaveOutcome save(const PeriodPicture& picture, const std::string& file, bool replace) override {
    return save_screenshot(picture, file, replace);
  }
  void set_fullscreen(bool) override {}
  void set_look(Look) override {}
  void report(const std::string& line, bool) override { std::fprintf(stderr, "retrace: %s\n", line.c_str()); }
  void answer(SourceId source, const std::string& line) override { channels_.answer(source, line); }
  int pending_signal() override { return interrupts_.signal(); }

 private:
  CommandChannels& channels_;
  const InterruptGuard& interrupts_;
};

// Events go in the order they came, and a whole batch shares one `now`.
void take(ExploreSession& session, const std::vector<ChannelEvent>& events, Clock::time_point now) {
  for (const ChannelEvent& e : events) {
    switch (e.kind) {
      case ChannelEvent::Kind::opened: session.open_source(e.source, e.text, e.source_kind, now); break;
      case ChannelEvent::Kind::bytes: session.feed(e.source, e.text, now); break;
      case ChannelEvent::Kind::ended: session.end_source(e.source, now); break;
    }
  }
}

}  // namespace

int run_commands(const Options& options) {
  InterruptGuard interrupts;
  CommandChannels channels;
  // The wait in the loop is given no time limit (-1), so a signal has to be one of the things that
  // end it.
  channels.also_wake_on(interrupts.wake_fd());
  std::string error;
  // An empty path skips its channel, and a command file that fails to open ends the run before the
  // socket is tried.
  if ((!options.commands_path.empty() && !channels.open_commands(options.commands_path, false, error)) ||
      (!options.ipc_path.empty() && !channels.open_socket(options.ipc_path, error))) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
  // The same engine every front end starts from: the build's keyframes.
  RunAhead run_ahead(options.key_periods);
  std::unique_ptr<SeekEngine> engine = run_ahead.take();
  HeadlessFrontEnd front(channels, interrupts);
  SessionSettings settings;
  settings.headless = true;
  settings.start = options.has_start ? options.start_period : 0;
  settings.paused = options.has_start;
  settings.look = options.look;
  settings.keyframes = run_ahead.keyframes();
  // The session's own clock, which only `wait` moves on.
  Clock::time_point now{};
  ExploreSession session(std::move(engine), settings, front, now);
  std::vector<ChannelEvent> events;
  bool open = true;
  while (!session.done()) {
    take(session, events, now);
    events.clear();
    session.run(now);
    if (session.done()) break;
    if (const Clock::time_point due = session.next_line_due(); due != Clock::time_point::max()) {
      // If `now` is 1 s and the line is due at 3 s, the next pass runs at 3 s without sleeping;
      // max keeps an overdue line from turning the clock back.
      now = std::max(now, due);
      continue;
    }
    if (const int signal = interrupts.signal()) {
      session.interrupt(signal);
      break;
    }
    // Nothing due: wait for more lines.
    if (open) open = channels.wait(-1, events);
    // The wait can return false and still deliver events, so those get another pass first; only an
    // empty batch leads to the last run.
    if (!open && events.empty()) {
      session.run(now);  // ends here if the command file has ended
      if (!session.done()) break;
    }
  }
  if (options.stats)
    for (const std::string& line : session.stats_lines()) std::fprintf(stderr, "%s\n", line.c_str());
  return session.exit_status();
}

}  // namespace retrace
