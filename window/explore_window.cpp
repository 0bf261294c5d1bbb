// Explore mode in the window: a front end of explore mode's session
// (session/explore_session.h), which runs on a thread of its own
// (explore/session_host.h) and makes each picture when it is due. This
// thread turns SDL's events into the session's input, carries out what only
// the window can do (fullscreen, the look) and draws the newest picture with
// what the session says is over it whenever the monitor takes one.
#ifdef RETRACE_WINDOW

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "explore/command_channels.h"
#include "explore/player_screenshot.h"
#include "explore/run_ahead.h"
#include "explore/session_host.h"
#include "modules/modules.h"
#include "player/layout.h"
#include "player/overlay_drawing.h"
#include "run/interrupts.h"
#include "run/options.h"
#include "run/startup_clock.h"
#include "run/stats.h"
#include "session/explore_session.h"
#include "window/sdl_window.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the window waits between looks at the signals.
constexpr int flag_check_ms = 50;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The window's keys in the player's terms: the named keys by name (the two
// enumerations list them in the same order), characters as typed.
static_assert(static_cast<int>(Key::space) == static_cast<int>(NamedKey::space));
static_assert(static_cast<int>(Key::f12) == static_cast<int>(NamedKey::f12));
bool key_input_of(const WindowEvent& e, KeyInput& key) {
  key = KeyInput{};
  key.repeat = e.repeat;
  if (e.kind == WindowEvent::Kind::text) {
    key.character = e.character;
    return true;
  }
  if (e.key == Key::other) return false;  // its character comes as a text event
  key.key = static_cast<NamedKey>(static_cast<int>(e.key));
  key.shift = e.shift;
  key.ctrl = e.ctrl;
  key.alt = e.alt;
  key.meta = e.meta;
  return true;
}

// A picture the session made, with its place on the timeline.
struct HandedPicture {
  PeriodPicture picture;
  Clock::time_point due{};
  bool by_clock = false;
};

// What the session's thread hands the window's: the pictures made since the
// window last took them (the newest few: the window times them to the
// display's refreshes, and may show or mix more than the newest), the newest
// presentation and what only the window can do.
struct Handover {
  static constexpr std::size_t kept = 8;
  std::mutex mutex;
  std::uint64_t serial = 0;  // grows with every presentation
  std::vector<HandedPicture> pictures = std::vector<HandedPicture>(kept);  // picture n in slot n % kept
  std::uint64_t made = 0;    // pictures made
  double rate = 0;           // pictures due a second while playing, 0 paused
  std::unique_ptr<PeriodPages> pages = std::make_unique<PeriodPages>();
  bool has_pages = false;
  PlayerState state;
  std::vector<bool> fullscreen;  // asked for, in order
  bool look_asked = false;
  Look look = Look::sharp;
};

// The session's calls, on its thread.
class WindowFrontEnd : public SessionFrontEnd {
 public:
  WindowFrontEnd(Handover& handover, const SdlWindow& window, CommandChannels& channels,
                 const InterruptGuard& interrupts)
      : handover_(handover), window_(window), channels_(channels), interrupts_(interrupts) {}

  void present(const Presentation& p) override {
    {
      std::lock_guard lock(handover_.mutex);
      if (p.new_picture) {
        HandedPicture& slot = handover_.pictures[handover_.made % Handover::kept];
        slot.picture = *p.picture;
        slot.due = p.due;
        slot.by_clock = p.by_clock;
        ++handover_.made;
      }
      handover_.rate = p.rate;
      handover_.has_pages = p.pages != nullptr;
      if (p.pages != nullptr && p.new_picture) *handover_.pages = *p.pages;
      handover_.state = p.state;
      ++handover_.serial;
    }
    window_.wake();
  }
  SaveOutcome save(const PeriodPicture& picture, const std::string& file, bool replace) override {
    return save_screenshot(picture, file, replace);
  }
  void set_fullscreen(bool on) override {
    {
      std::lock_guard lock(handover_.mutex);
      handover_.fullscreen.push_back(on);
    }
    window_.wake();
  }
  void set_look(Look look) override {
    {
      std::lock_guard lock(handover_.mutex);
      handover_.look_asked = true;
      handover_.look = look;
    }
    window_.wake();
  }
  void report(const std::string& line, bool) override { std::fprintf(stderr, "retrace: %s\n", line.c_str()); }
  void answer(SourceId source, const std::string& line) override { channels_.answer(source, line); }
  int pending_signal() override { return interrupts_.signal(); }

 private:
  Handover& handover_;
  const SdlWindow& window_;
  CommandChannels& channels_;
  const InterruptGuard& interrupts_;
};

// The window's thread: input into the session, its requests, the overlays
// and drawing.
class Explorer {
 public:
  Explorer(SdlWindow& window, SessionHost& host, Handover& handover)
      : window_(window), host_(host), handover_(handover) {}

  // Returns the exit status.
  int run(const InterruptGuard& interrupts);
  double first_drawn_ms() const { return first_drawn_ms_; }

 private:
  void handle(const WindowEvent& e, Clock::time_point now);
  void take_handover();
  void update_overlays();

  SdlWindow& window_;
  SessionHost& host_;
  Handover& handover_;

  std::uint64_t taken_ = 0;
  std::uint64_t pictures_taken_ = 0;
  PeriodPicture picture_;
  std::unique_ptr<PeriodPages> pages_ = std::make_unique<PeriodPages>();
  bool has_picture_ = false, has_pages_ = false;
  PlayerState state_;
  bool stale_ = true;
  PlayerView view_{0, 0, 1};
  std::vector<OverlayPiece> pieces_;
  std::uint64_t overlay_serial_ = 0;
  std::vector<OverlayImage> placed_;
  double first_drawn_ms_ = -1;
};

void Explorer::take_handover() {
  std::vector<bool> fullscreen;
  bool look_asked = false;
  Look look = Look::sharp;
  {
    std::lock_guard lock(handover_.mutex);
    if (handover_.serial != taken_) {
      taken_ = handover_.serial;
      if (handover_.made != pictures_taken_) {
        // Each as an entry of the timeline, its id the picture's number.
        const std::uint64_t first = std::max(pictures_taken_, handover_.made - std::min<std::uint64_t>(handover_.made, Handover::kept));
        for (std::uint64_t n = first; n < handover_.made; ++n) {
          const HandedPicture& h = handover_.pictures[n % Handover::kept];
          const auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(h.due.time_since_epoch()).count();
          window_.add_picture(TimelineEntry{n + 1, h.picture.period, due, h.by_clock}, h.picture.pixels.data(),
                              h.picture.dac.data());
        }
        picture_ = handover_.pictures[(handover_.made - 1) % Handover::kept].picture;
        pictures_taken_ = handover_.made;
        has_picture_ = true;
        if (handover_.has_pages) *pages_ = *handover_.pages;
      }
      window_.set_timeline_rate(handover_.rate);
      has_pages_ = handover_.has_pages;
      state_ = handover_.state;
      stale_ = true;
    }
    fullscreen.swap(handover_.fullscreen);
    look_asked = handover_.look_asked;
    look = handover_.look;
    handover_.look_asked = false;
  }
  // SDL's calls are made without the lock: fullscreen may wait on the display.
  for (const bool on : fullscreen) {
    window_.set_fullscreen(on);
    const bool now_on = window_.fullscreen();
    host_.post([now_on](ExploreSession& s) { s.fullscreen_changed(now_on); });
    stale_ = true;
  }
  if (look_asked) window_.set_look(look);
}

void Explorer::handle(const WindowEvent& e, Clock::time_point now) {
  if (e.kind == WindowEvent::Kind::mouse_move) window_.set_cursor_visible(true);
  KeyInput key;
  switch (e.kind) {
    case WindowEvent::Kind::key:
    case WindowEvent::Kind::text:
      if (key_input_of(e, key)) host_.post([key, now](ExploreSession& s) { s.press(key, now); });
      break;
    case WindowEvent::Kind::mouse_move:
      host_.post([x = e.x, y = e.y, now](ExploreSession& s) { s.mouse_move(x, y, now); });
      break;
    case WindowEvent::Kind::mouse_down:
      host_.post([x = e.x, y = e.y, now](ExploreSession& s) { s.mouse_down(x, y, now); });
      break;
    case WindowEvent::Kind::mouse_up:
      host_.post([x = e.x, y = e.y, now](ExploreSession& s) { s.mouse_up(x, y, now); });
      break;
    case WindowEvent::Kind::wheel:
      host_.post([n = e.wheel, ctrl = e.ctrl || e.meta, now](ExploreSession& s) { s.wheel(n, ctrl, now); });
      break;
    case WindowEvent::Kind::mouse_left: host_.post([now](ExploreSession& s) { s.mouse_left(now); }); break;
  }
}

void Explorer::update_overlays() {
  int width = 0, height = 0;
  window_.drawable_size(width, height);
  const PlayerView view{width, height, text_unit(width, height), window_.picture_rect()};
  if (view.width != view_.width || view.height != view_.height || view.unit != view_.unit ||
      !(view.picture == view_.picture)) {
    view_ = view;
    host_.post([view](ExploreSession& s) { s.set_view(view); });
    stale_ = true;
  }
  if (!stale_ || !has_picture_) return;
  stale_ = false;
  if (window_.fullscreen() && !state_.bar) window_.set_cursor_visible(false);
  const PageRoles roles = has_pages_ ? pages_->roles : PageRoles{};
  const OverlayLayout layout = layout_overlays(view_, overlay_content(state_, picture_.frame, roles));
  draw_overlays(layout, state_, picture_, has_pages_ ? pages_.get() : nullptr, pieces_);
  const std::uint64_t serial = ++overlay_serial_;
  placed_.clear();
  for (const OverlayPiece& piece : pieces_)
    placed_.push_back(OverlayImage{piece.box.x, piece.box.y, piece.image.width, piece.image.height,
                                   piece.image.rgba.data(), serial});
  window_.set_overlays(placed_);
}

int Explorer::run(const InterruptGuard& interrupts) {
  std::vector<WindowEvent> events;
  for (;;) {
    take_handover();
    if (host_.done()) return host_.exit_status();
    update_overlays();
    if (!window_.draw_if_needed()) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    if (has_picture_ && first_drawn_ms_ < 0) first_drawn_ms_ = ms(Clock::now() - process_start_time);
    events.clear();
    const SdlWindow::Input input = window_.poll(flag_check_ms, events);
    if (input.lost) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    const Clock::time_point now = Clock::now();
    for (const WindowEvent& e : events) handle(e, now);
    // Closing the window is quitting: the status is the session's (1 after
    // a bad line of a script).
    if (input.closed) return host_.exit_status();
    if (const int signal = interrupts.signal()) {
      std::fprintf(stderr, "retrace: interrupted\n");
      return 128 + signal;
    }
  }
}

}  // namespace

}  // namespace retrace

// Called by the module's entry (window/window_module.cpp) with the request made into
// options; kept out of the module's exported names.
extern "C" RETRACE_MODULE_PRIVATE int retrace_explore_in_window(const retrace::Options& options, retrace::RunAhead& run_ahead) {
  using namespace retrace;
  InterruptGuard interrupts;
  CommandChannels channels;
  std::string error;
  if ((!options.commands_path.empty() && !channels.open_commands(options.commands_path, true, error)) ||
      (!options.ipc_path.empty() && !channels.open_socket(options.ipc_path, error))) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
  const bool reading = !options.commands_path.empty() || !options.ipc_path.empty();
  SdlWindow window;
  window.set_look(options.look);
  window.set_integer_scale(options.integer_scale);
  window.set_renderer(options.renderer);
  window.set_sync(options.sync);
  window.set_refresh_multiple(options.refresh_multiple);
  Handover handover;
  WindowFrontEnd front(handover, window, channels, interrupts);
  // The engine has been running ahead since explore mode was asked for; the
  // session's thread goes on with that while the window opens.
  std::unique_ptr<SeekEngine> engine = run_ahead.take();
  const std::size_t keyframes = run_ahead.keyframes();
  SessionHost host(std::move(engine), front, reading ? &channels : nullptr, [&window] { window.wake(); });
  if (!window.open(options.fullscreen, error)) {
    std::fprintf(stderr, "retrace: no display for the window (%s); use --render FILE to play without one\n",
                 error.c_str());
    return 1;
  }
  SessionSettings settings;
  settings.start = options.has_start ? options.start_period : 0;
  settings.paused = options.has_start;
  settings.look = options.look;
  settings.fullscreen = options.fullscreen;
  settings.keyframes = keyframes;
  const Clock::time_point play_start = Clock::now();
  const double cpu_start = process_cpu_seconds();
  host.begin(settings, play_start);
  Explorer explorer(window, host, handover);
  int status = explorer.run(interrupts);
  host.stop();
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  const double play_seconds = std::chrono::duration<double>(Clock::now() - play_start).count();
  const std::string drawer = window.drawer();
  const std::vector<std::string> presentation = window.presentation_lines();
  window.close();
  if (options.stats) {
    std::fprintf(stderr, "first picture drawn %.1f ms after start\n", explorer.first_drawn_ms());
    if (const ExploreSession* session = host.session())
      for (const std::string& line : session->stats_lines()) std::fprintf(stderr, "%s\n", line.c_str());
    for (const std::string& line : presentation) std::fprintf(stderr, "%s\n", line.c_str());
    std::vector<LookCost> costs;
    for (Look look : all_looks) costs.push_back({look_name(look), window.draw_cost(look).frame_ns});
    print_look_costs(stderr, drawer, costs);
    print_process_cost(stderr, cpu_seconds, play_seconds);
  }
  return status;
}

#endif
