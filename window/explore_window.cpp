// Explore mode in the window: the show as a video player shows it, with
// pause, steps both ways, seeks, speeds, an information box, a timeline bar
// and an inspector.
//
// Two threads. The picture thread owns the seek engine: it makes each
// period's picture when the player (shared under a lock) says it is due, and
// runs ahead in the time between. The window's thread turns SDL's events into
// the player's inputs, carries out its requests and draws the latest picture
// with the overlays whenever the monitor takes one. So the pictures keep the show's 70
// periods a second however the monitor's refresh paces the drawing, as when
// the show plays, and a seek never waits for a draw.
#ifdef RETRACE_WINDOW

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explore/player_screenshot.h"
#include "explore/run_ahead.h"
#include "player/layout.h"
#include "player/overlay_drawing.h"
#include "player/player.h"
#include "player/script.h"
#include "run/interrupts.h"
#include "run/options.h"
#include "run/startup_clock.h"
#include "run/stats.h"
#include "runtime/seek_engine.h"
#include "window/sdl_window.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto flag_check = std::chrono::milliseconds(50);
constexpr auto picture_wait_limit = std::chrono::seconds(60);
constexpr auto one_period = std::chrono::nanoseconds(ns_per_second / retraces_per_second);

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

// The player and the requests of the window's thread, under one lock.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;  // the picture thread waits on it
  // Made once the window is open; until then the picture thread only runs
  // ahead, so that a jump far ahead right after opening finds the way done.
  std::optional<Player> player;
  bool stop = false;
  std::uint64_t moves = 0;  // counts the window's moves in the show, so the thread knows one came
};

// The latest picture, from the picture thread to the window's.
struct Latest {
  std::mutex mutex;
  std::condition_variable posted;
  PeriodPicture picture;
  PeriodPages pages;
  bool has_pages = false;
  std::uint64_t serial = 0;  // 0: none yet
};

// How the picture thread kept the play clock: every period that came due
// while playing, and those whose picture was not ready before the next.
struct Pacing {
  std::uint64_t due = 0, missed = 0;
  std::vector<double> seek_ms;
};

// The picture thread's work.
class PictureMaker {
 public:
  PictureMaker(SeekEngine& engine, Shared& shared, Latest& latest, const SdlWindow& window)
      : engine_(engine), shared_(shared), latest_(latest), window_(window) {}

  void run();
  const Pacing& pacing() const { return pacing_; }

 private:
  void post(const PeriodPicture& picture, bool with_pages);

  SeekEngine& engine_;
  Shared& shared_;
  Latest& latest_;
  const SdlWindow& window_;
  Pacing pacing_;
};

void PictureMaker::post(const PeriodPicture& picture, bool with_pages) {
  {
    std::lock_guard lock(latest_.mutex);
    latest_.picture = picture;
    latest_.has_pages = with_pages;
    if (with_pages) latest_.pages = engine_.pages();
    ++latest_.serial;
  }
  latest_.posted.notify_all();
  window_.wake();
}

void PictureMaker::run() {
  std::uint32_t shown = UINT32_MAX;
  bool shown_pages = false;
  std::uint64_t moves_seen = 0;
  Clock::time_point next_due = Clock::now();
  for (;;) {
    std::unique_lock lock(shared_.mutex);
    if (shared_.stop) return;
    if (!shared_.player) {
      // The window is still opening: nothing to show yet, all the time to run ahead.
      lock.unlock();
      if (!engine_.prepared()) {
        engine_.prepare(prepare_slice);
        continue;
      }
      lock.lock();
      shared_.changed.wait(lock, [&] { return shared_.stop || shared_.player.has_value(); });
      continue;
    }
    Player& player = *shared_.player;
    const Clock::time_point now = Clock::now();
    const std::uint32_t due = player.update(now);
    const bool playing = !player.transport().paused();
    const bool moved = shared_.moves != moves_seen;  // a key or the mouse, not the clock
    moves_seen = shared_.moves;
    const bool pages = player.state(now).inspector;
    const Clock::time_point came_due = next_due;
    next_due = player.transport().next_change(now);
    lock.unlock();

    if (due != shown || pages != shown_pages) {
      engine_.keep_pages(pages);
      const Clock::time_point start = Clock::now();
      const PeriodPicture& picture = engine_.seek(due);
      const Clock::time_point ready = Clock::now();
      pacing_.seek_ms.push_back(ms(ready - start));
      if (playing && !moved && due != shown) {
        ++pacing_.due;
        if (ready - came_due > one_period) ++pacing_.missed;
      }
      post(picture, pages);
      shown = due;
      shown_pages = pages;
    }

    // Until the next picture is due: run ahead in slices while there is
    // anything left to prepare and nothing new has come, then wait for it
    // or for the window.
    const Clock::time_point wake = std::min(next_due, Clock::now() + flag_check);
    while (!engine_.prepared()) {
      const auto spare = wake - Clock::now();
      if (spare <= prepare_margin) break;
      engine_.prepare(std::min<Clock::duration>(prepare_slice, spare - prepare_margin));
      std::lock_guard check(shared_.mutex);
      if (shared_.stop || shared_.moves != moves_seen) break;
    }
    lock.lock();
    shared_.changed.wait_until(lock, wake, [&] { return shared_.stop || shared_.moves != moves_seen; });
  }
}

// The picture thread, stopped and joined however the window's side ends,
// before the window goes (the thread wakes it).
class PictureThread {
 public:
  PictureThread(PictureMaker& maker, Shared& shared) : shared_(shared), thread_(start_unsignalled([&maker] { maker.run(); })) {}
  ~PictureThread() {
    {
      std::lock_guard lock(shared_.mutex);
      shared_.stop = true;
    }
    shared_.changed.notify_one();
    thread_.join();
  }
  PictureThread(const PictureThread&) = delete;
  PictureThread& operator=(const PictureThread&) = delete;

 private:
  Shared& shared_;
  std::thread thread_;
};

// The window's side: input into the player, its requests, the overlays and
// drawing.
class Explorer {
 public:
  Explorer(SdlWindow& window, Shared& shared, Latest& latest, Script* script)
      : window_(window), shared_(shared), latest_(latest), script_(script) {}

  // Returns the exit status.
  int run(InterruptGuard& interrupts);
  double first_drawn_ms() const { return first_drawn_ms_; }
  // From each input that moved in the show to its picture, in milliseconds.
  const std::vector<double>& answers_ms() const { return answers_ms_; }

 private:
  void handle(const WindowEvent& e, Clock::time_point now);
  bool take_requests(Clock::time_point now);  // false: quit
  void run_script(Clock::time_point now);
  void take_latest();
  void take_locked();  // with latest_.mutex held
  bool wait_for_picture(std::uint32_t period);
  void update_overlays(Clock::time_point now);
  // With shared_.mutex held: an input moved in the show (or may have).
  void moved() {
    ++shared_.moves;
    shared_.changed.notify_one();
    // Timed from the input that asked for a new period, not from later
    // ones that did not change it.
    const std::uint32_t period = shared_.player->transport().period();
    if ((asked_ && period == asked_period_) || (!asked_ && has_picture_ && period == picture_.period)) return;
    asked_period_ = period;
    asked_at_ = Clock::now();
    asked_ = true;
  }

  SdlWindow& window_;
  Shared& shared_;
  Latest& latest_;
  Script* script_;
  Clock::time_point script_due_{};

  // The picture on screen, and the pages when it was taken.
  PeriodPicture picture_;
  std::unique_ptr<PeriodPages> pages_ = std::make_unique<PeriodPages>();
  bool has_picture_ = false, has_pages_ = false;
  std::uint64_t taken_ = 0;

  PlayerState drawn_state_;
  std::vector<OverlayPiece> pieces_;
  std::uint64_t serial_ = 0;
  std::vector<OverlayImage> placed_;
  bool stale_ = true;
  int drawn_w_ = 0, drawn_h_ = 0;
  double first_drawn_ms_ = -1;
  bool asked_ = false;
  std::uint32_t asked_period_ = 0;
  Clock::time_point asked_at_{};
  std::vector<double> answers_ms_;
};

void Explorer::take_latest() {
  std::lock_guard lock(latest_.mutex);
  take_locked();
}

void Explorer::take_locked() {
  if (latest_.serial == taken_) return;
  taken_ = latest_.serial;
  picture_ = latest_.picture;
  has_pages_ = latest_.has_pages;
  if (has_pages_) *pages_ = latest_.pages;
  has_picture_ = true;
  if (asked_ && picture_.period == asked_period_) {
    answers_ms_.push_back(ms(Clock::now() - asked_at_));
    asked_ = false;
  }
  window_.set_picture(picture_.pixels.data(), picture_.dac.data());
  stale_ = true;
}

bool Explorer::wait_for_picture(std::uint32_t period) {
  // Keys come in batches: after ", , , s" the picture asked for may not have
  // come yet. It usually takes a few milliseconds, but a far seek on a loaded
  // machine or in a sanitizer build can take seconds, and a save must not be
  // lost to that; the limit only guards against a picture thread that is stuck.
  std::unique_lock lock(latest_.mutex);
  return latest_.posted.wait_for(lock, picture_wait_limit, [&] {
    take_locked();
    return has_picture_ && picture_.period == period;
  });
}

bool Explorer::take_requests(Clock::time_point now) {
  // Taken one by one under the lock, carried out without it: the picture
  // thread needs it to keep time, and SDL's calls may wait on the display.
  for (;;) {
    PlayerRequest request;
    {
      std::lock_guard lock(shared_.mutex);
      if (!shared_.player->take_request(request)) return true;
    }
    switch (request.kind) {
      case PlayerRequest::Kind::screenshot: {
        std::string error, name;
        if (!wait_for_picture(request.period))
          error = "the picture of period " + std::to_string(request.period) + " did not come";
        else
          name = save_screenshot(request, picture_, error);
        if (name.empty())
          std::fprintf(stderr, "retrace: the picture of period %u was not saved: %s\n", request.period, error.c_str());
        else
          std::fprintf(stderr, "retrace: period %u saved as %s\n", request.period, name.c_str());
        std::lock_guard lock(shared_.mutex);
        if (name.empty())
          shared_.player->report_not_saved(error, now);
        else
          shared_.player->report_saved(name, now);
        break;
      }
      case PlayerRequest::Kind::fullscreen: {
        window_.set_fullscreen(request.on);
        const bool on = window_.fullscreen();
        std::lock_guard lock(shared_.mutex);
        shared_.player->report_fullscreen(on);
        break;
      }
      case PlayerRequest::Kind::look: window_.set_look(request.look); break;
      case PlayerRequest::Kind::quit: return false;
    }
    stale_ = true;
  }
}

void Explorer::handle(const WindowEvent& e, Clock::time_point now) {
  // SDL's calls are made without the lock: the picture thread keeps time with it.
  if (e.kind == WindowEvent::Kind::mouse_move) window_.set_cursor_visible(true);
  std::lock_guard lock(shared_.mutex);
  Player& player = *shared_.player;
  KeyInput key;
  switch (e.kind) {
    case WindowEvent::Kind::key:
    case WindowEvent::Kind::text:
      if (key_input_of(e, key) && player.press(key, now)) moved();
      break;
    case WindowEvent::Kind::mouse_move:
      player.mouse_move(e.x, e.y, now);
      moved();
      break;
    case WindowEvent::Kind::mouse_down:
      player.mouse_down(e.x, e.y, now);
      moved();
      break;
    case WindowEvent::Kind::mouse_up: player.mouse_up(e.x, e.y, now); break;
    case WindowEvent::Kind::wheel:
      if (player.wheel(e.wheel, e.ctrl || e.meta, now)) moved();
      break;
    case WindowEvent::Kind::mouse_left: player.mouse_left(now); break;
  }
}

void Explorer::run_script(Clock::time_point now) {
  // The lines run one at a time, each line's requests carried out before the
  // next, so that a screenshot is of the period the lines before it went to.
  while (script_ != nullptr && !script_->done() && now >= script_due_) {
    std::size_t errors = script_->errors().size();
    {
      std::lock_guard lock(shared_.mutex);
      script_->run_line(*shared_.player, now);
      moved();
    }
    for (; errors < script_->errors().size(); ++errors)
      std::fprintf(stderr, "retrace: %s\n", script_->errors()[errors].c_str());
    if (!take_requests(now)) {
      std::lock_guard lock(shared_.mutex);
      shared_.player->execute("quit", now);
      return;
    }
    script_due_ = now + script_->wait();
    now = Clock::now();
  }
}

void Explorer::update_overlays(Clock::time_point now) {
  int width = 0, height = 0;
  window_.drawable_size(width, height);
  PlayerState state;
  {
    std::lock_guard lock(shared_.mutex);
    shared_.player->set_view({width, height, text_unit(width, height), window_.picture_rect()});
    state = shared_.player->state(now);
  }
  if (width != drawn_w_ || height != drawn_h_ || !(state == drawn_state_)) stale_ = true;
  if (!stale_ || !has_picture_) return;
  stale_ = false;
  drawn_state_ = state;
  drawn_w_ = width;
  drawn_h_ = height;
  if (window_.fullscreen() && !state.bar) window_.set_cursor_visible(false);
  // The overlays show the picture on the screen, not the one the transport
  // has already moved on to.
  state.period = picture_.period;
  const PlayerView view{width, height, text_unit(width, height), window_.picture_rect()};
  const PageRoles roles = has_pages_ ? pages_->roles : PageRoles{};
  const OverlayLayout layout = layout_overlays(view, overlay_content(state, picture_.frame, roles));
  draw_overlays(layout, state, picture_, has_pages_ ? pages_.get() : nullptr, pieces_);
  const std::uint64_t serial = ++serial_;
  placed_.clear();
  for (const OverlayPiece& piece : pieces_)
    placed_.push_back(OverlayImage{piece.box.x, piece.box.y, piece.image.width, piece.image.height,
                                   piece.image.rgba.data(), serial});
  window_.set_overlays(placed_);
}

int Explorer::run(InterruptGuard& interrupts) {
  std::vector<WindowEvent> events;
  script_due_ = Clock::now();
  for (;;) {
    Clock::time_point now = Clock::now();
    take_latest();
    run_script(now);
    {
      std::lock_guard lock(shared_.mutex);
      if (shared_.player->state(now).quit) return 0;
    }
    update_overlays(now);
    if (!window_.draw_if_needed()) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    if (has_picture_ && first_drawn_ms_ < 0) first_drawn_ms_ = ms(Clock::now() - process_start_time);

    now = Clock::now();
    Clock::time_point wake = now + flag_check;
    {
      std::lock_guard lock(shared_.mutex);
      wake = std::min(wake, shared_.player->next_change(now));
    }
    if (script_ != nullptr && !script_->done()) wake = std::min(wake, script_due_);
    const int timeout_ms = static_cast<int>(std::max<std::int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(wake - now + std::chrono::microseconds(999)).count(), 0));
    events.clear();
    const SdlWindow::Input input = window_.poll(timeout_ms, events);
    if (input.lost) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    now = Clock::now();
    for (const WindowEvent& e : events) handle(e, now);
    if (!take_requests(now)) return 0;
    if (input.closed) return 0;
    if (interrupts.signal() != 0) {
      std::fprintf(stderr, "retrace: interrupted\n");
      return 128 + interrupts.signal();
    }
  }
}

void print_explore_stats(const Pacing& pacing, double first_drawn_ms, std::vector<double> answers,
                         const SeekEngine& engine, std::size_t keyframes) {
  std::vector<double> seeks = pacing.seek_ms;
  std::sort(seeks.begin(), seeks.end());
  std::fprintf(stderr, "first picture drawn %.1f ms after start\n", first_drawn_ms);
  if (!seeks.empty())
    std::fprintf(stderr, "pictures made: %zu, median %.3f ms, worst %.3f ms\n", seeks.size(), seeks[seeks.size() / 2],
                 seeks.back());
  if (!answers.empty()) {
    std::fprintf(stderr, "first move answered in %.1f ms", answers.front());
    std::sort(answers.begin(), answers.end());
    std::fprintf(stderr, "; moves answered: %zu, median %.1f ms, worst %.1f ms from the input to its picture\n",
                 answers.size(), answers[answers.size() / 2], answers.back());
  }
  std::fprintf(stderr, "retraces: %llu paced, %llu missed\n", static_cast<unsigned long long>(pacing.due),
               static_cast<unsigned long long>(pacing.missed));
  std::fprintf(stderr, "kept states: %zu, %.1f MB%s\n", engine.kept_states(),
               static_cast<double>(engine.kept_bytes()) / (1024.0 * 1024.0),
               engine.prepared() ? "" : " (not yet the whole show)");
  std::fprintf(stderr, "keyframes at the start: %zu\n", keyframes);
}

}  // namespace

}  // namespace retrace

// Called by the module's entry (window/window_module.cpp) with the request made into
// options; kept out of the module's exported names.
extern "C" [[gnu::visibility("hidden")]] int retrace_explore_in_window(const retrace::Options& options, retrace::RunAhead& run_ahead) {
  using namespace retrace;
  InterruptGuard interrupts;
  std::string error;
  std::unique_ptr<Script> script;
  if (!load_commands(options.commands_path, script, error)) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
  SdlWindow window;
  window.set_look(options.look);
  window.set_integer_scale(options.integer_scale);
  window.set_renderer(options.renderer);
  // The engine has been running ahead since explore mode was asked for; the
  // picture thread goes on with that while the window opens.
  std::unique_ptr<SeekEngine> engine = run_ahead.take();
  const std::uint32_t last = engine->last_period();
  auto shared = std::make_unique<Shared>();
  auto latest = std::make_unique<Latest>();
  PictureMaker maker(*engine, *shared, *latest, window);
  int status = 0;
  double first_drawn = -1;
  std::vector<double> answers;
  {
    PictureThread pictures(maker, *shared);
    if (!window.open(options.fullscreen, error)) {
      std::fprintf(stderr, "retrace: no display for the window (%s); use --render FILE to play without one\n",
                   error.c_str());
      return 1;
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->player.emplace(last, options.has_start ? options.start_period : 0, options.has_start, options.look,
                             Clock::now());
      shared->player->report_fullscreen(options.fullscreen);
    }
    shared->changed.notify_one();
      Explorer explorer(window, *shared, *latest, script.get());
    status = explorer.run(interrupts);
    first_drawn = explorer.first_drawn_ms();
    answers = explorer.answers_ms();
  }
  const std::string drawer = window.drawer();
  window.close();
  if (options.stats) {
    print_explore_stats(maker.pacing(), first_drawn, answers, *engine, run_ahead.keyframes());
    std::vector<LookCost> costs;
    for (Look look : all_looks) costs.push_back({look_name(look), window.draw_cost(look).frame_ns});
    print_look_costs(stderr, drawer, costs);
  }
  return status;
}

#endif
