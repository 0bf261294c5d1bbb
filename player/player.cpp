/*
 * Turns keys, mouse actions and typed lines into changes of the playback position, the display
 * switches and a queue of requests. Bound input is looked up as a command line, which execute
 * parses and run applies; only the timeline bar seeks without a command. What the player cannot do
 * itself, such as saving a picture or going fullscreen, is queued for the front end to fetch with
 * take_request and answer through the report methods. The caller passes the time into each call
 * that needs it. state() copies out what to show but does not advance playback, so update() comes
 * first.
 */
#include "player/player.h"

#include <algorithm>

#include "platform/retrace_grid.h"
#include "player/layout.h"
#include "runtime/show_periods.h"

namespace retrace {

namespace {

const char* on_off(bool on) { return on ? "on" : "off"; }

// Anything but toggle and on gives false, so on and off hold whatever the flag was before.
bool switched(bool was, Switch what) { return what == Switch::toggle ? !was : what == Switch::on; }

}  // namespace

Player::Player(std::uint32_t last_period, std::uint32_t start, bool paused, Look look, Clock::time_point now)
    : transport_(last_period, start, paused, now), look_(look) {}

void Player::set_view(const PlayerView& view) {
  view_ = view;
  // Raised before help_page_count below reads view_: with unit 0 the glyphs and line heights would
  // have no size.
  view_.unit = std::max(view_.unit, 1);
  // A view with fewer help pages keeps the page shown within them.
  if (help_page_ > 0) help_page_ = std::min(help_page_, help_page_count(view_, {limits_.fullscreen, limits_.looks}) - 1);
}

// The bar says where a seek went (time, period, section): a message saying
// it too would repeat it.
void Player::seeked(Clock::time_point now) { osd_.show_bar(now); }

// The message is given even when the flag did not change, so "info on" answers a second on as
// well.
void Player::switch_flag(bool& flag, Switch what, const char* name, Clock::time_point now) {
  flag = switched(flag, what);
  osd_.message(std::string(name) + " " + on_off(flag), now);
}

// A blank line gives a default result and shows nothing. A line that does not parse is both shown
// on screen and returned, so a caller reading commands from elsewhere gets the reason too.
Executed Player::execute(std::string_view line, Clock::time_point now) {
  const ParsedCommand parsed = parse_command(line);
  if (parsed.empty) return {};
  if (!parsed.ok) {
    osd_.error(parsed.error, now);
    return {false, parsed.error, false, {}};
  }
  return run(parsed.command, now);
}

Executed Player::run(const Command& c, Clock::time_point now) {
  // Brings the position up to now first, so that relative moves start from where playback really
  // is, not from the last update.
  transport_.update(now);
  Executed done;
  // The text is shown before it is moved into the result; the other way round the screen would get
  // an emptied string.
  const auto refuse = [&](std::string error) {
    osd_.error(error, now);
    return Executed{false, std::move(error), false, {}, false};
  };
  // Checked ahead of the switch, so a refused command changes no flag and queues no request.
  if ((c.kind == CommandKind::fullscreen && !limits_.fullscreen) || (c.kind == CommandKind::look && !limits_.looks))
    return refuse(std::string(command_info(c.kind).name) + ": not offered " + limits_.where);
  switch (c.kind) {
    case CommandKind::goto_period:
      // The last period itself is allowed: with a last period of 2997, 2997 is accepted and 2998
      // refused.
      if (c.count > transport_.last_period()) {
        const std::uint32_t last = transport_.last_period();
        return refuse("goto: " + std::to_string(c.count) + " is past the run's last period, " + std::to_string(last) +
                      (last < show_last_period ? " (a --key-at key ends it there)" : ""));
      }
      // A negative count means the last period, whatever the run's length.
      transport_.seek(c.count < 0 ? transport_.last_period() : static_cast<std::uint32_t>(c.count), now);
      seeked(now);
      break;
    case CommandKind::step:
      transport_.step(c.count, now);
      // period() is read after the step, so the message names the period reached, not the one
      // asked for.
      osd_.message("period " + std::to_string(transport_.period()) + "  " + period_time_text(transport_.period()),
                   now);
      break;
    case CommandKind::skip:
      transport_.jump(c.count, now);
      seeked(now);
      break;
    case CommandKind::section:
      // what serves as a direction here: on is the next section, any other value the previous one.
      // help_page below reads it the same way.
      if (c.what == Switch::on)
        transport_.next_section(now);
      else
        transport_.previous_section(now);
      seeked(now);
      break;
    // These six give no message here; the second switch below does, once the transport has
    // changed.
    case CommandKind::play: transport_.play(now); break;
    case CommandKind::pause: transport_.pause(now); break;
    case CommandKind::toggle_pause: transport_.toggle_pause(now); break;
    case CommandKind::speed: transport_.set_speed(c.exponent, now); break;
    case CommandKind::faster: transport_.set_speed(transport_.speed() + 1, now); break;
    case CommandKind::slower: transport_.set_speed(transport_.speed() - 1, now); break;
    case CommandKind::look: {
      // Starts from the look after the current one, so "next" needs no search; for another name
      // find_look is handed the variable to fill.
      Look look = next_look(look_);
      if (c.text != "next") find_look(c.text, look);
      look_ = look;
      requests_.push_back({PlayerRequest::Kind::look, 0, {}, false, false, look_});
      osd_.message(std::string("look ") + look_name(look_), now);
      break;
    }
    case CommandKind::info: switch_flag(info_, c.what, "info", now); break;
    case CommandKind::inspector: switch_flag(inspector_, c.what, "inspector", now); break;
    case CommandKind::help:
      switch_flag(help_, c.what, "help", now);
      // Reset on opening and closing alike, so the help next opens at its first page. An on while
      // it is already open also goes back there.
      help_page_ = 0;
      break;
    case CommandKind::help_page: {
      // The help's own last line says which page it shows; closed, it opens.
      const int pages = help_page_count(view_, {limits_.fullscreen, limits_.looks});
      if (!help_) {
        switch_flag(help_, Switch::on, "help", now);
        help_page_ = 0;
      } else {
        // Going back adds pages - 1 instead of subtracting 1, which keeps the remainder from
        // turning negative: of 3 pages, page 0 goes to (0 + 2) % 3 = 2.
        help_page_ = (help_page_ + (c.what == Switch::on ? 1 : pages - 1)) % pages;
      }
      break;
    }
    case CommandKind::fullscreen:
      // The flag changes before the front end has acted on the request; report_fullscreen later
      // sets it to what really happened.
      fullscreen_ = switched(fullscreen_, c.what);
      requests_.push_back({PlayerRequest::Kind::fullscreen, 0, {}, false, fullscreen_, look_});
      osd_.message(std::string("fullscreen ") + on_off(fullscreen_), now);
      break;
    case CommandKind::osd:
      // Off gives no message, since state() would withhold it. Lines are still recorded while off,
      // and one that has not run out shows when the osd comes back on.
      osd_on_ = switched(osd_on_, c.what);
      if (osd_on_) osd_.message("osd on", now);
      break;
    case CommandKind::screenshot:
      // The period is fixed now, so playback moving on before the request is taken does not change
      // which picture is meant.
      requests_.push_back({PlayerRequest::Kind::screenshot, transport_.period(), c.text, c.replace, false, look_});
      break;
    case CommandKind::status: done.status = true; break;
    case CommandKind::wait:
      // Nothing sleeps here: the duration goes back to the caller, who does the waiting. Fractions
      // survive down to the clock's tick, so 1.5 seconds stays 1.5 seconds.
      done.wait = true;
      done.wait_for = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
      break;
    case CommandKind::close:
      // What is open closes first, fullscreen before all, as video players
      // take Esc; the plain view quits, as on the page.
      if (fullscreen_) {
        fullscreen_ = false;
        requests_.push_back({PlayerRequest::Kind::fullscreen, 0, {}, false, false, look_});
        osd_.message("fullscreen off", now);
      } else if (help_) {
        help_ = false;
        help_page_ = 0;
        osd_.message("help off", now);
      } else if (inspector_) {
        inspector_ = false;
        osd_.message("inspector off", now);
      } else {
        // Quitting is told twice, as a lasting flag in state() and as a request in the queue, so a
        // front end can act on either.
        quit_ = true;
        requests_.push_back({PlayerRequest::Kind::quit, 0, {}, false, false, look_});
      }
      break;
    case CommandKind::quit:
      quit_ = true;
      requests_.push_back({PlayerRequest::Kind::quit, 0, {}, false, false, look_});
      break;
  }
  // Worded from what the transport holds after the change: a toggle says which way it went, and
  // faster or slower shows the speed in force rather than the one asked for.
  switch (c.kind) {
    case CommandKind::play:
    case CommandKind::pause:
    case CommandKind::toggle_pause: osd_.message(transport_.paused() ? "paused" : "playing", now); break;
    case CommandKind::speed:
    case CommandKind::faster:
    case CommandKind::slower: osd_.message("speed " + speed_text(transport_.speed()), now); break;
    default: break;
  }
  return done;
}

// Returns whether the key is bound, not whether something happened: a held key whose command does
// not repeat does nothing but still counts as taken.
bool Player::press(const KeyInput& key, Clock::time_point now) {
  const std::optional<std::string_view> line = bound_command(key);
  if (!line) return false;
  if (key.repeat) {
    // Held, only moves repeat: a toggle or a save is done once a press.
    const ParsedCommand parsed = parse_command(*line);
    if (!parsed.ok || !command_info(parsed.command.kind).repeats) return true;
  }
  execute(*line, now);
  return true;
}

void Player::mouse_move(int x, int y, Clock::time_point now) {
  mouse_x_ = x;
  mouse_y_ = y;
  mouse_moved_ = now;
  // Only x matters in a drag, so the pointer may slide above or below the bar without letting go.
  // The track is worked out afresh each time, which keeps it right if the view changes meanwhile.
  if (dragging_) {
    const Box track = timeline_track(timeline_bar_box(view_, inspector_), view_.unit);
    transport_.seek(track_period_at(x, track, transport_.last_period()), now);
  }
}

void Player::mouse_down(int x, int y, Clock::time_point now) {
  // Runs while dragging_ is normally still false, so it only records the position and the time.
  // That time makes state() report the bar as shown, which is why a press can go by the bar's box
  // without asking if it was visible.
  mouse_move(x, y, now);
  const Box bar = timeline_bar_box(view_, inspector_);
  if (bar.contains(x, y)) {
    dragging_ = true;
    // No seeked() here: dragging_ itself keeps the bar up until the button is released.
    transport_.seek(track_period_at(x, timeline_track(bar, view_.unit), transport_.last_period()), now);
    return;
  }
  if (inspector_) return;  // the inspector's pages are looked at, not clicked through
  if (const auto line = bound_command(MouseAction::click)) execute(*line, now);
}

void Player::mouse_up(int x, int y, Clock::time_point) {
  mouse_x_ = x;
  mouse_y_ = y;
  // mouse_moved_ is left alone, so after a drag the bar lingers from the last movement, not from
  // the release.
  dragging_ = false;
}

// False means the event was not used and is the caller's to pass on.
bool Player::wheel(int notches, bool ctrl_or_meta, Clock::time_point now) {
  if (ctrl_or_meta || notches == 0) return false;  // the browser's zoom, a pinch
  const auto line = bound_command(notches > 0 ? MouseAction::wheel_up : MouseAction::wheel_down);
  if (!line) return false;
  // One command a notch: a turn of 3 runs the line three times, and each run starts from where the
  // one before ended.
  for (int i = 0; i < std::abs(notches); ++i) execute(*line, now);
  return true;
}

void Player::mouse_left(Clock::time_point) {
  // -1 marks the pointer as outside; state() and next_change() test y for it, so the bar stops
  // lingering at once. Ending the drag as well keeps a pointer that returns from seeking on with
  // no button held.
  mouse_x_ = mouse_y_ = -1;
  dragging_ = false;
}

std::uint32_t Player::update(Clock::time_point now) { return transport_.update(now); }

// The earliest moment at which the display changes without input. The mouse's part must match the
// linger test in state(): otherwise a caller sleeping until this time while paused would leave the
// bar on screen. A drag has no such end, so it is left out.
Player::Clock::time_point Player::next_change(Clock::time_point now) const {
  Clock::time_point next = std::min(transport_.next_change(now), osd_.next_change(now));
  if (mouse_y_ >= 0 && !dragging_ && mouse_moved_ + bar_linger > now) next = std::min(next, mouse_moved_ + bar_linger);
  return next;
}

PlayerState Player::state(Clock::time_point now) const {
  PlayerState s;
  s.period = transport_.period();
  s.last_period = transport_.last_period();
  s.paused = transport_.paused();
  s.speed = transport_.speed();
  s.look = look_;
  s.info = info_;
  s.inspector = inspector_;
  s.help = help_;
  s.help_page = help_page_;
  s.fullscreen = fullscreen_;
  s.quit = quit_;
  s.dragging = dragging_;
  // Three things hold the bar up, each enough alone: a drag, a recent keyboard seek or a recent
  // mouse move. osd_on_ is not among them, so the bar still shows with the osd off.
  s.bar = dragging_ || osd_.bar(now) || (mouse_y_ >= 0 && now - mouse_moved_ < bar_linger);
  s.paused_mark = osd_on_ && s.paused && !inspector_;
  // With the osd off the list stays empty, and that covers errors as well as messages.
  if (osd_on_) s.messages = osd_.lines(now);
  s.offered = {limits_.fullscreen, limits_.looks};
  s.mouse_x = mouse_x_;
  s.mouse_y = mouse_y_;
  return s;
}

// Hands over the oldest request and removes it. Call it until it returns false to empty the queue;
// request is then left as it was.
bool Player::take_request(PlayerRequest& request) {
  if (requests_.empty()) return false;
  request = std::move(requests_.front());
  requests_.pop_front();
  return true;
}

void Player::report_saved(const std::string& name, Clock::time_point now) { osd_.message("saved " + name, now); }

void Player::report_not_saved(const std::string& reason, Clock::time_point now) {
  osd_.error("not saved: " + reason, now);
}

// Only records the state. Queueing a request here would send the front end's own report back to it
// as an order.
void Player::report_fullscreen(bool on) { fullscreen_ = on; }

void Player::show_error(const std::string& text, Clock::time_point now) { osd_.error(text, now); }

std::vector<TextForms> info_forms(const PlayerState& state, std::uint32_t frame) {
  const std::string period = std::to_string(state.period), time = period_time_text(state.period);
  // Frame 0 stands for the boot sequence, before there is a frame number to show.
  const std::string shown_frame = frame == 0 ? std::string("boot sequence") : std::to_string(frame);
  const std::string section = section_title(section_of(state.period));
  const std::string speed = speed_text(state.speed), going = state.paused ? "paused" : "playing";
  // The total goes first, then the label; the value stays whole.
  std::vector<TextForms> forms = {
      {"period  " + period + " / " + std::to_string(state.last_period), "period  " + period, period},
      {"time    " + time + " / " + period_time_text(state.last_period), "time    " + time, time},
      {"frame   " + shown_frame, shown_frame, frame == 0 ? "boot" : shown_frame},
      {"section " + section, section},
      {"speed   " + speed + "  " + going, speed + "  " + going, speed + " " + going},
  };
  // Drops neighbouring forms that came out equal: frame 120 gives "frame   120", "120", "120", and
  // the last goes. At frame 0 all three differ and stay. The first form always survives.
  for (TextForms& f : forms) f.erase(std::unique(f.begin(), f.end()), f.end());
  return forms;
}

std::vector<std::string> info_lines(const PlayerState& state, std::uint32_t frame) {
  std::vector<std::string> lines;
  // The forms run longest first, so front() is the whole line; no list is empty.
  for (const TextForms& forms : info_forms(state, frame)) lines.push_back(forms.front());
  return lines;
}

// The same facts on one line, with "paused" added when it holds and nothing said while playing.
std::string info_header(const PlayerState& state, std::uint32_t frame) {
  return "period " + std::to_string(state.period) + "/" + std::to_string(state.last_period) + "  " +
         period_time_text(state.period) + "  " + (frame == 0 ? std::string("boot") : "frame " + std::to_string(frame)) +
         "  " + section_title(section_of(state.period)) + "  " + speed_text(state.speed) +
         (state.paused ? " paused" : "");
}

}  // namespace retrace
