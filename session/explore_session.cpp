/*
 * Drives a viewing of the show: keys, mouse and command lines change a player, and the period it
 * arrives at is sought in the engine and handed to the front end. Keys and mouse act at once;
 * lines from scripts and clients are queued per source and run by run() in the order they fall
 * due, before the picture for `now` is shown. Both ways lead to carry_out_requests(), which does
 * what the player can only ask for, such as saving. The caller sleeps until next_wake() and calls
 * run() again; once finish() has set done_, run() does nothing more.
 */
#include "session/explore_session.h"

#include <algorithm>
#include <tuple>

#include "platform/retrace_grid.h"
#include "player/transport.h"
#include "runtime/show_periods.h"
#include "session/json.h"

namespace retrace {

namespace {

using Clock = ExploreSession::Clock;

constexpr auto one_period = std::chrono::nanoseconds(ns_per_second / retraces_per_second);
// Stands for "nothing is due": later than any real time, so it also serves as the starting value
// when the earliest of several times is sought.
constexpr Clock::time_point never = Clock::time_point::max();

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string too_long_error() {
  return "the line is longer than " + std::to_string(LineSplitter::most_line_bytes) + " bytes";
}

}  // namespace

// One script or client with its unread bytes, its waiting lines and whatever holds the next line
// back. That line may run once `due` and its own arrival have both passed and `saving` is 0.
struct ExploreSession::Source {
  struct Queued {
    LineSplitter::Line line;
    Clock::time_point arrived;
    // Counted over all sources together, so lines due at the same instant run in the order they
    // came in.
    std::uint64_t order;
  };
  SourceId id = 0;
  std::string name;
  SourceKind kind = SourceKind::script;
  LineSplitter splitter;
  std::vector<Queued> queue;  // the lines that have come and not run, oldest first
  Clock::time_point due{};      // its next line runs no earlier: after `wait`, when the wait ends
  bool answer_at_due = false;   // a client's `wait` is answered when it ends
  int saving = 0;               // its saves not yet made: its next line waits for them
};

// The initialiser of player_ reads engine_, so engine_ must stay declared before player_ in the
// class. A start beyond the run's end is clamped to its last period.
ExploreSession::ExploreSession(std::unique_ptr<SeekEngine> engine, const SessionSettings& settings,
                               SessionFrontEnd& front_end, Clock::time_point now)
    : engine_(std::move(engine)),
      settings_(settings),
      front_(front_end),
      player_(engine_->last_period(), std::min(settings.start, engine_->last_period()), settings.paused, settings.look,
              now),
      last_(now) {
  player_.set_limits(settings.limits);
  player_.report_fullscreen(settings.fullscreen);
}

// Defined here because destroying the sources needs the complete Source type, which only this file
// has.
ExploreSession::~ExploreSession() = default;

Clock::time_point ExploreSession::at_least_last(Clock::time_point now) {
  // Inputs come from several threads' clocks and lines from the times they
  // were due: the player's time never goes back.
  last_ = std::max(last_, now);
  return last_;
}

// ---- input

void ExploreSession::set_view(const PlayerView& view) { player_.set_view(view); }

// A key the player does not know returns false and changes nothing further, so the caller may use
// it for something else. The error text is dropped because carry_out_requests() has already
// reported a failed save to the front end.
bool ExploreSession::press(const KeyInput& key, Clock::time_point now) {
  if (done_) return false;
  now = at_least_last(now);
  const bool bound = player_.press(key, now);
  if (bound) {
    std::string ignored;
    carry_out_requests(nullptr, now, ignored);
    moved(now);
  }
  return bound;
}

void ExploreSession::mouse_move(int x, int y, Clock::time_point now) {
  now = at_least_last(now);
  player_.mouse_move(x, y, now);
  moved(now);
}

void ExploreSession::mouse_down(int x, int y, Clock::time_point now) {
  now = at_least_last(now);
  player_.mouse_down(x, y, now);
  std::string ignored;
  carry_out_requests(nullptr, now, ignored);
  moved(now);
}

void ExploreSession::mouse_up(int x, int y, Clock::time_point now) { player_.mouse_up(x, y, at_least_last(now)); }

bool ExploreSession::wheel(int notches, bool ctrl_or_meta, Clock::time_point now) {
  now = at_least_last(now);
  const bool taken = player_.wheel(notches, ctrl_or_meta, now);
  if (taken) moved(now);
  return taken;
}

void ExploreSession::mouse_left(Clock::time_point now) { player_.mouse_left(at_least_last(now)); }

// Runs a line that belongs to no source, so nothing is queued or answered. The result tells
// whether the player accepted the line; a save that fails afterwards does not turn it false.
bool ExploreSession::execute(std::string_view line, Clock::time_point now) {
  if (done_) return false;
  now = at_least_last(now);
  const Executed done = player_.execute(line, now);
  std::string ignored;
  carry_out_requests(nullptr, now, ignored);
  moved(now);
  return done.ok;
}

void ExploreSession::fullscreen_changed(bool on) { player_.report_fullscreen(on); }

void ExploreSession::saved(const std::string& name, Clock::time_point now) { save_outcome(true, name, now); }

void ExploreSession::not_saved(const std::string& reason, Clock::time_point now) { save_outcome(false, reason, now); }

void ExploreSession::save_outcome(bool saved, const std::string& text, Clock::time_point now) {
  now = at_least_last(now);
  // Outcomes carry no identifier: each is matched to the oldest pending save, so the front end
  // must deliver them in the order in which save() returned `pending`. An outcome with nothing
  // pending is ignored.
  if (pending_saves_.empty()) return;
  // A copy, since the erase on the next line would leave a reference dangling.
  const PendingSave pending = pending_saves_.front();
  pending_saves_.erase(pending_saves_.begin());
  const std::string period = std::to_string(pending.period);
  if (saved) {
    player_.report_saved(text, now);
    front_.report("period " + period + " saved as " + text, false);
  } else {
    player_.report_not_saved(text, now);
    front_.report("the picture of period " + period + " was not saved: " + text, true);
  }
  if (!pending.from_source) return;
  Source* source = find(pending.source);
  if (source == nullptr) return;
  // At 0 the source's next line may run again: ready_source() and next_line_due() pass over a
  // source while this is above 0.
  --source->saving;
  if (source->kind == SourceKind::script) {
    if (!saved) status_ = 1;
  } else {
    std::string json = saved ? "{\"ok\":true}" : "{\"ok\":false,\"error\":";
    if (!saved) {
      append_json_string(json, "not saved: " + text);
      json += "}";
    }
    front_.answer(source->id, json);
  }
}

void ExploreSession::interrupt(int signal) {
  if (done_) return;
  front_.report("interrupted", true);
  // The shell's convention for a program ended by a signal: SIGINT, number 2, gives exit status
  // 130.
  finish(128 + signal);
}

void ExploreSession::moved(Clock::time_point now) {
  // Timed from the input that asked for a new period, not from later ones
  // that did not change it.
  const std::uint32_t period = player_.transport().period();
  // Nothing to time if this period is already being waited for, or if none is and it is already on
  // show. Asked for period 100 at 5 ms and again at 9 ms, the clock keeps running from 5 ms; a
  // request for 101 at 9 ms starts it anew.
  if ((asked_ && period == asked_period_) || (!asked_ && presented_ && period == presented_period_)) return;
  asked_ = true;
  asked_period_ = period;
  // From when the input came, or the line was due: what waiting for the
  // picture felt like, queueing included.
  asked_at_ = now;
}

// ---- command sources

ExploreSession::Source* ExploreSession::find(SourceId id) {
  for (const auto& source : sources_)
    if (source->id == id) return source.get();
  return nullptr;
}

void ExploreSession::open_source(SourceId id, std::string name, SourceKind kind, Clock::time_point now) {
  auto source = std::make_unique<Source>();
  source->id = id;
  source->name = std::move(name);
  source->kind = kind;
  // The first line cannot run at a time before the source was opened.
  source->due = at_least_last(now);
  if (kind == SourceKind::script) had_script_ = true;
  sources_.push_back(std::move(source));
}

void ExploreSession::feed(SourceId id, std::string_view bytes, Clock::time_point now) {
  Source* found = find(id);
  if (found == nullptr) return;
  Source& source = *found;
  source.splitter.feed(bytes);
  while (source.splitter.has_line()) source.queue.push_back({source.splitter.take(), now, next_order_++});
}

void ExploreSession::end_source(SourceId id, Clock::time_point now) {
  Source* found = find(id);
  if (found == nullptr) return;
  Source& source = *found;
  // Ending the splitter can complete one more line, the last one without its newline. The source
  // itself stays until its queue has run.
  source.splitter.end();
  while (source.splitter.has_line()) source.queue.push_back({source.splitter.take(), now, next_order_++});
}

// Picks the source whose front line fell due earliest, or null if none is due by `now`. Only front
// lines are compared, so a source's own lines keep their order.
ExploreSession::Source* ExploreSession::ready_source(Clock::time_point now) {
  Source* ready = nullptr;
  std::tuple<Clock::time_point, std::uint64_t> first{never, 0};
  for (const auto& source : sources_) {
    if (source->queue.empty() || source->saving > 0) continue;
    const Source::Queued& next = source->queue.front();
    // A line is due when it has arrived and its source's wait is over: arrived at 4 s with the
    // wait ending at 10 s, it is due at 10 s. The tuple compares times first and the order of
    // arrival on a tie.
    const std::tuple<Clock::time_point, std::uint64_t> at{std::max(source->due, next.arrived), next.order};
    if (std::get<0>(at) <= now && at < first) {
      first = at;
      ready = source.get();
    }
  }
  return ready;
}

// False when no script was ever opened, so a headless session with clients alone does not end by
// itself. A script counts as over when its input has ended, its lines have run and its saves are
// settled.
bool ExploreSession::scripts_over() const {
  if (!had_script_) return false;
  for (const auto& source : sources_)
    if (source->kind == SourceKind::script &&
        (!source->splitter.ended() || !source->queue.empty() || source->saving > 0))
      return false;
  return true;
}

void ExploreSession::run_line(Source& source) {
  // Taken off the queue before it runs, so the line is not found there again whatever it leads to.
  Source::Queued queued = std::move(source.queue.front());
  source.queue.erase(source.queue.begin());
  const SourceId id = source.id;
  // The line runs at the moment it was due, which may be a little before
  // the session got to it: so `wait` times from when it was due.
  const Clock::time_point at = at_least_last(std::max(source.due, queued.arrived));
  source.due = at;
  ++stats_.lines;
  Executed done;
  if (queued.line.too_long) {
    // The text was cut, so it is not executed: what remains could read as a different, valid
    // command.
    done.ok = false;
    done.error = too_long_error();
    player_.show_error(done.error, at);
  } else {
    done = player_.execute(queued.line.text, at);
  }
  const bool script = source.kind == SourceKind::script;
  if (!done.ok && script) {
    front_.report(source.name + ":" + std::to_string(queued.line.number) + ": " + done.error, true);
    status_ = 1;
  }
  // Counted from the moment the line was due, so delays do not add up: a 500 ms wait due at 1,000
  // ms but reached at 1,007 ms still lets the next line run at 1,500 ms.
  if (done.wait) source.due = at + done.wait_for;
  std::string request_error;
  // Done before the client is answered, because the answer depends on whether a save succeeded,
  // failed or is still pending.
  const bool carried_out = carry_out_requests(&source, at, request_error);
  moved(at);
  if (script) {
    if (!carried_out) status_ = 1;
    if (done.status) front_.answer(id, status_json(at));
    return;
  }
  // A client hears how each of its lines went, a wait once it is over.
  if (done.status) {
    std::string json = status_json(at);
    // Slips the field in just after the opening brace, so {"period":7,... becomes
    // {"ok":true,"period":7,... This relies on status_json() starting with a brace directly
    // followed by a field.
    json.insert(1, "\"ok\":true,");
    front_.answer(id, json);
  } else if (source.saving > 0 && done.ok && carried_out) {
    // Answered with the save's outcome.
  } else if (!done.ok || !carried_out) {
    std::string json = "{\"ok\":false,\"error\":";
    append_json_string(json, done.ok ? request_error : done.error);
    front_.answer(id, json + "}");
  } else if (done.wait) {
    // The answer is put off: run() sends it once `due` has passed, either before the source's next
    // line or, with no line waiting, in its closing sweep.
    source.answer_at_due = true;
  } else {
    front_.answer(id, "{\"ok\":true}");
  }
}

// Empties the player's list of requests, stopping early if one of them ends the session. `source`
// is null for keys, mouse and execute(). Returns false, with the reason in `error`, only when a
// save failed at once; a pending save counts as carried out here and is settled later by
// save_outcome().
bool ExploreSession::carry_out_requests(Source* source, Clock::time_point now, std::string& error) {
  bool ok = true;
  PlayerRequest request;
  while (!done_ && player_.take_request(request)) {
    switch (request.kind) {
      case PlayerRequest::Kind::screenshot: {
        // This moves the engine off the period on show; show() notices the difference and seeks
        // back.
        const PeriodPicture& picture = engine_->seek(request.period);
        const SaveOutcome outcome = front_.save(picture, request.file, request.replace);
        const std::string period = std::to_string(request.period);
        switch (outcome.kind) {
          case SaveOutcome::Kind::saved:
            player_.report_saved(outcome.text, now);
            front_.report("period " + period + " saved as " + outcome.text, false);
            break;
          case SaveOutcome::Kind::not_saved:
            player_.report_not_saved(outcome.text, now);
            front_.report("the picture of period " + period + " was not saved: " + outcome.text, true);
            error = "not saved: " + outcome.text;
            ok = false;
            break;
          case SaveOutcome::Kind::pending:
            // The last value tells whether the id means anything; the 0 stored without a source is
            // only a filler.
            pending_saves_.push_back({request.period, source != nullptr ? source->id : 0, source != nullptr});
            if (source != nullptr) ++source->saving;
            break;
        }
        break;
      }
      case PlayerRequest::Kind::fullscreen: front_.set_fullscreen(request.on); break;
      case PlayerRequest::Kind::look: front_.set_look(request.look); break;
      case PlayerRequest::Kind::quit:
        // Where the settings do not let the session quit, the request is taken and dropped.
        // Otherwise the status gathered so far, 1 after a script's bad line, becomes the final
        // one.
        if (settings_.quits) finish(status_);
        break;
    }
  }
  return ok;
}

void ExploreSession::finish(int status) {
  done_ = true;
  status_ = status;
}

// ---- running

void ExploreSession::run(Clock::time_point now) {
  // The lines first, each at the time it was due, then the picture at `now`.
  now = std::max(now, last_);
  while (!done_) {
    // Asked before each line, so that a long queue of due lines can still be interrupted.
    if (const int signal = front_.pending_signal()) {
      interrupt(signal);
      return;
    }
    // Chosen afresh each time round, since the line just run may have set a wait or started a save
    // that holds its source back.
    Source* source = ready_source(now);
    if (source == nullptr) break;
    // A client's wait is over when its next line is due: its answer first,
    // so that a client hears of its lines in their order.
    if (source->answer_at_due) {
      source->answer_at_due = false;
      front_.answer(source->id, "{\"ok\":true}");
    }
    run_line(*source);
  }
  if (done_) return;
  // Clients whose wait is over get its answer; sources that have ended
  // and run all their lines go.
  for (auto it = sources_.begin(); it != sources_.end();) {
    Source& source = **it;
    if (source.answer_at_due && source.due <= now) {
      source.answer_at_due = false;
      front_.answer(source.id, "{\"ok\":true}");
    }
    const bool over = source.splitter.ended() && source.queue.empty() && !source.answer_at_due && source.saving == 0;
    // Only clients are removed. erase() returns the element after the removed one, which is why
    // the loop's header does not advance the iterator.
    it = over && source.kind == SourceKind::client ? sources_.erase(it) : std::next(it);
  }
  if (settings_.headless) {
    // Headless, no picture is presented; the session ends here once its scripts are through.
    if (scripts_over()) finish(status_);
    return;
  }
  show(at_least_last(now));
}

void ExploreSession::show(Clock::time_point now) {
  const std::uint32_t due = player_.update(now);
  PlayerState state = player_.state(now);
  const bool pages = state.inspector;
  // The same period counts as new when the inspector has just been opened, because the picture on
  // show was presented without its pages. Closing the inspector only changes the state.
  const bool new_picture = !presented_ || due != presented_period_ || (pages && !presented_pages_);
  const PeriodPicture& held = engine_->picture();
  // True when playing time alone brought the new period, with no input still waiting for its
  // picture; only such pictures can be counted as missed.
  const bool by_clock = presented_ && !player_.transport().paused() && due != presented_period_ && !asked_;
  if (new_picture || held.period != due) {
    // A screenshot's seek may have left another period's picture in the
    // engine: the one shown is taken again then, but is not new.
    engine_->keep_pages(pages);
    const Clock::time_point start = settings_.clock();
    engine_->seek(due);
    const Clock::time_point ready = settings_.clock();
    if (new_picture) {
      stats_.seek_ms.push_back(ms(ready - start));
      if (by_clock) {
        ++stats_.due;
        // came_due_ still holds what the previous call foresaw as the next change. A picture is
        // missed if it was ready more than one period after that.
        if (ready - came_due_ > one_period) ++stats_.missed;
      }
    }
  }
  // Must come after the check above, which needs the old value, and before the early return, so
  // that it is renewed even when nothing is presented.
  came_due_ = player_.transport().next_change(now);
  state.period = engine_->picture().period;
  // The same picture with the same state on top needs no new presentation.
  if (!new_picture && state == presented_state_) return;
  Presentation presentation;
  // Points into the engine, whose picture lasts only until the next seek: a front end that needs
  // it for longer must copy it.
  presentation.picture = &engine_->picture();
  presentation.pages = pages ? &engine_->pages() : nullptr;
  presentation.state = state;
  presentation.new_picture = new_picture;
  presentation.due = new_picture ? player_.transport().came_due(now) : Clock::time_point{};
  presentation.by_clock = new_picture && by_clock;
  presentation.rate = player_.transport().changes_per_second();
  front_.present(presentation);
  ++stats_.presented;
  if (new_picture) ++stats_.new_pictures;
  presented_ = true;
  presented_period_ = due;
  presented_pages_ = pages;
  presented_state_ = std::move(state);
  // Taken after present() has returned, so the time covers queueing, the seek and the presenting.
  // It is recorded only when the picture presented is the one that was asked for.
  if (asked_ && due == asked_period_) {
    stats_.answer_ms.push_back(ms(settings_.clock() - asked_at_));
    asked_ = false;
  }
}

// Follows the same rule as ready_source() but without its limit of `now`, so the result may lie in
// the past, meaning at once. A client's wait counts even with no line queued, since its answer is
// due then.
Clock::time_point ExploreSession::next_line_due() const {
  Clock::time_point first = never;
  for (const auto& source : sources_) {
    if (!source->queue.empty() && source->saving == 0)
      first = std::min(first, std::max(source->due, source->queue.front().arrived));
    if (source->answer_at_due) first = std::min(first, source->due);
  }
  return first;
}

Clock::time_point ExploreSession::next_wake(Clock::time_point now) const {
  if (done_) return never;
  Clock::time_point wake = next_line_due();
  // Headless, the player's clock wakes nobody; only lines and answers do.
  if (!settings_.headless) wake = std::min(wake, player_.next_change(now));
  return wake;
}

std::unique_ptr<SeekEngine> ExploreSession::give_back_engine() {
  // Ended first: with done_ set, run() and carry_out_requests() no longer reach for engine_, which
  // is empty after the move. prepare(), prepared() and stats_lines() use it unchecked, so they
  // must not be called afterwards.
  finish(status_);
  return std::move(engine_);
}

bool ExploreSession::prepare(Clock::duration budget) { return engine_->prepare(budget); }
bool ExploreSession::prepared() const { return engine_->prepared(); }

// ---- what front ends read

std::string ExploreSession::status_json(Clock::time_point now) const {
  // Describes the player at `now`, which may be ahead of the picture last presented.
  const PlayerState s = player_.state(now);
  const std::uint32_t period = s.period;
  std::string j = "{\"period\":" + std::to_string(period) + ",\"last\":" + std::to_string(s.last_period) + ",\"time\":";
  append_json_string(j, period_time_text(period));
  j += ",\"section\":";
  append_json_string(j, section_title(section_of(period)));
  j += ",\"speed\":";
  append_json_string(j, speed_text(s.speed));
  j += std::string(",\"paused\":") + json_bool(s.paused) + ",\"look\":";
  append_json_string(j, look_name(s.look));
  j += std::string(",\"fullscreen\":") + json_bool(s.fullscreen) + ",\"info\":" + json_bool(s.info) +
       ",\"inspector\":" + json_bool(s.inspector) + ",\"help\":" + json_bool(s.help) + "}";
  return j;
}

std::vector<std::string> ExploreSession::stats_lines() const {
  return session_stats_lines(stats_, *engine_, settings_.keyframes);
}

}  // namespace retrace
