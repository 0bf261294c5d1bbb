// Explore mode in the window: the show as a video player shows it, with
// pause, steps both ways, seeks, speeds, an information box, a timeline bar
// and an inspector.
//
// Two threads. The picture thread owns the seek engine: it makes each
// period's picture when the play clock (the transport, shared under a lock)
// says it is due, and runs ahead in the time between. The window's thread
// handles input, drives the transport and draws the latest picture with the
// overlays whenever the monitor takes one. So the pictures keep the show's 70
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
#include <string>
#include <thread>
#include <vector>

#include "app/explore_controller.h"
#include "app/explore_overlay.h"
#include "app/interrupts.h"
#include "app/options.h"
#include "app/png_file.h"
#include "app/startup_clock.h"
#include "app/stats.h"
#include "platform/sdl/sdl_window.h"
#include "runtime/seek_engine.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto bar_linger = std::chrono::seconds(2);  // the bar hides when the mouse rests this long
constexpr auto flag_check = std::chrono::milliseconds(50);
// Running ahead takes at most this much at a time, and leaves this much
// before the next picture is due.
constexpr auto prepare_slice = std::chrono::milliseconds(4);
constexpr auto prepare_margin = std::chrono::milliseconds(2);
constexpr auto one_period = std::chrono::nanoseconds(ns_per_second / retraces_per_second);

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The transport and the requests of the window's thread, under one lock.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;  // the picture thread waits on it
  ExploreController control;
  bool want_pages = false;  // the inspector is open
  bool stop = false;
  std::uint64_t moves = 0;  // counts the window's moves in the show, so the thread knows one came

  explicit Shared(const ExploreController& c) : control(c) {}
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
  double first_picture_ms = -1;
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
    const Clock::time_point now = Clock::now();
    const std::uint32_t due = shared_.control.update(now);
    const bool playing = !shared_.control.paused();
    const bool moved = shared_.moves != moves_seen;  // a key or the mouse, not the clock
    moves_seen = shared_.moves;
    const bool pages = shared_.want_pages;
    const Clock::time_point came_due = next_due;
    next_due = shared_.control.next_change(now);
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

    // Until the next picture is due: run ahead while there is anything left
    // to prepare, then wait for it or for the window.
    Clock::time_point wake = std::min(next_due, Clock::now() + flag_check);
    const auto spare = wake - Clock::now();
    if (!engine_.prepared() && spare > prepare_margin)
      engine_.prepare(std::min<Clock::duration>(prepare_slice, spare - prepare_margin));
    lock.lock();
    shared_.changed.wait_until(lock, wake, [&] { return shared_.stop || shared_.moves != moves_seen; });
  }
}

// The window's side: input, the transport, the overlays and drawing.
class Explorer {
 public:
  Explorer(SdlWindow& window, Shared& shared, Latest& latest, std::uint32_t last_period)
      : window_(window), shared_(shared), latest_(latest), last_period_(last_period) {}

  // Returns the exit status.
  int run(InterruptGuard& interrupts);
  double first_drawn_ms() const { return first_drawn_ms_; }

 private:
  void handle(const WindowEvent& e, Clock::time_point now, bool& quit);
  void take_latest();
  void take_locked();  // with latest_.mutex held
  void wait_for_picture(std::uint32_t period);
  void update_overlays(Clock::time_point now);
  void save_picture();
  void moved() {
    ++shared_.moves;
    shared_.changed.notify_one();
  }

  SdlWindow& window_;
  Shared& shared_;
  Latest& latest_;
  std::uint32_t last_period_;

  // The picture on screen, and the pages when it was taken.
  PeriodPicture picture_;
  std::unique_ptr<PeriodPages> pages_ = std::make_unique<PeriodPages>();
  bool has_picture_ = false, has_pages_ = false;
  std::uint64_t taken_ = 0;

  bool info_ = false, inspector_ = false, bar_ = false;
  RgbaImage info_image_, bar_image_, inspector_image_;
  std::uint64_t serial_ = 0;
  std::vector<OverlayImage> placed_;
  bool stale_ = true;
  int drawn_w_ = 0, drawn_h_ = 0;

  int mouse_x_ = -1, mouse_y_ = -1;
  bool dragging_ = false;
  Clock::time_point mouse_moved_{};
  double first_drawn_ms_ = -1;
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
  window_.set_picture(picture_.pixels.data(), picture_.dac.data());
  stale_ = true;
}

void Explorer::wait_for_picture(std::uint32_t period) {
  // Keys come in batches: after ", , , s" the picture asked for may not have
  // come yet. It takes a few milliseconds at most; the limit only guards
  // against a picture thread that is stuck.
  std::unique_lock lock(latest_.mutex);
  latest_.posted.wait_for(lock, std::chrono::seconds(2), [&] {
    take_locked();
    return has_picture_ && picture_.period == period;
  });
}

void Explorer::save_picture() {
  if (!has_picture_) return;
  char stem[32];
  std::snprintf(stem, sizeof stem, "retrace-%04u", picture_.period);
  std::string error;
  const std::string name = write_new_period_png(stem, picture_.pixels.data(), picture_.dac.data(), error);
  if (name.empty()) {
    std::fprintf(stderr, "retrace: the picture of period %u was not saved: %s\n", picture_.period, error.c_str());
  } else {
    std::fprintf(stderr, "retrace: period %u saved as %s\n", picture_.period, name.c_str());
  }
}

void Explorer::handle(const WindowEvent& e, Clock::time_point now, bool& quit) {
  int width = 0, height = 0;
  window_.drawable_size(width, height);
  const int scale = overlay_scale(height);
  const TimelineBar bar = timeline_bar(width, scale);
  std::unique_lock lock(shared_.mutex);
  ExploreController& control = shared_.control;
  bool save = false;
  switch (e.kind) {
    case WindowEvent::Kind::key: {
      const ExploreController::Action action = control.press(e.key, e.shift, now);
      moved();
      if (e.repeat && action != ExploreController::Action::none) break;  // held: only moves repeat
      switch (action) {
        case ExploreController::Action::quit: quit = true; break;
        case ExploreController::Action::save_picture: save = true; break;
        case ExploreController::Action::toggle_info: info_ = !info_; break;
        case ExploreController::Action::toggle_inspector:
          inspector_ = !inspector_;
          shared_.want_pages = inspector_;
          break;
        case ExploreController::Action::toggle_fullscreen: window_.set_fullscreen(!window_.fullscreen()); break;
        case ExploreController::Action::cycle_look: window_.set_look(next_look(window_.look())); break;
        case ExploreController::Action::none:
          break;
      }
      break;
    }
    case WindowEvent::Kind::mouse_move:
      mouse_x_ = e.x;
      mouse_y_ = e.y;
      mouse_moved_ = now;
      window_.set_cursor_visible(true);
      if (dragging_) {
        control.seek(timeline_period_at(e.x, width, scale, last_period_), now);
        moved();
      }
      break;
    case WindowEvent::Kind::mouse_down:
      mouse_x_ = e.x;
      mouse_y_ = e.y;
      mouse_moved_ = now;
      if (mouse_y_ >= height - bar.height) {
        dragging_ = true;
        control.seek(timeline_period_at(e.x, width, scale, last_period_), now);
        moved();
      } else if (!inspector_) {
        control.toggle_pause(now);  // a click on the picture, as on a video page
        moved();
      }
      break;
    case WindowEvent::Kind::mouse_up:
      dragging_ = false;
      break;
    case WindowEvent::Kind::wheel:
      control.step(e.wheel, now);  // away from the user is forward, as players have it
      moved();
      break;
    case WindowEvent::Kind::mouse_left:
      mouse_x_ = mouse_y_ = -1;
      dragging_ = false;
      break;
  }
  stale_ = true;
  if (!save) return;
  // Paused, the picture to save is the one the keys went to, which may
  // still be on its way. The file is written without the lock, which the
  // picture thread needs to keep time.
  const bool paused = control.paused();
  const std::uint32_t wanted = control.period();
  lock.unlock();
  if (paused) wait_for_picture(wanted);
  save_picture();
}

void Explorer::update_overlays(Clock::time_point now) {
  int width = 0, height = 0;
  window_.drawable_size(width, height);
  if (width != drawn_w_ || height != drawn_h_) stale_ = true;
  const bool bar = dragging_ || (mouse_y_ >= 0 && now - mouse_moved_ < bar_linger);
  if (bar != bar_) stale_ = true;
  if (!stale_ || !has_picture_) return;
  stale_ = false;
  bar_ = bar;
  drawn_w_ = width;
  drawn_h_ = height;
  if (window_.fullscreen() && !bar) window_.set_cursor_visible(false);
  InfoLines info{picture_.period, last_period_, picture_.frame, 0, false};
  {
    std::lock_guard lock(shared_.mutex);
    info.speed = shared_.control.speed();
    info.paused = shared_.control.paused();
  }
  const int scale = overlay_scale(height);
  const std::uint64_t serial = ++serial_;
  placed_.clear();
  const auto place = [&](const RgbaImage& image, int x, int y) {
    placed_.push_back(OverlayImage{x, y, image.width, image.height, image.rgba.data(), serial});
  };
  if (inspector_ && has_pages_) {
    // The information comes along in the inspector's own header.
    draw_inspector(inspector_image_, width, height, picture_, *pages_, InspectorView{mouse_x_, mouse_y_},
                   info_header(info));
    place(inspector_image_, 0, 0);
  } else if (info_) {
    draw_info(info_image_, info_text(info), scale);
    place(info_image_, 4 * scale, 4 * scale);
  }
  if (bar) {
    draw_timeline(bar_image_, width, scale, picture_.period, last_period_);
    place(bar_image_, 0, height - bar_image_.height);
  }
  window_.set_overlays(placed_);
}

int Explorer::run(InterruptGuard& interrupts) {
  std::vector<WindowEvent> events;
  for (bool quit = false; !quit;) {
    Clock::time_point now = Clock::now();
    take_latest();
    update_overlays(now);
    if (!window_.draw_if_needed()) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    if (has_picture_ && first_drawn_ms_ < 0) first_drawn_ms_ = ms(Clock::now() - process_start_time);

    now = Clock::now();
    Clock::time_point wake = now + flag_check;
    if (bar_ && !dragging_) wake = std::min(wake, mouse_moved_ + bar_linger);
    const int timeout_ms = static_cast<int>(
        std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count(), 0));
    events.clear();
    const SdlWindow::Input input = window_.poll(timeout_ms, events);
    if (input.lost) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    now = Clock::now();
    for (const WindowEvent& e : events) handle(e, now, quit);
    if (input.closed) quit = true;
    if (interrupts.signal() != 0) {
      std::fprintf(stderr, "retrace: interrupted\n");
      return 128 + interrupts.signal();
    }
  }
  return 0;
}

void print_explore_stats(const Pacing& pacing, double first_drawn_ms, const SeekEngine& engine) {
  std::vector<double> seeks = pacing.seek_ms;
  std::sort(seeks.begin(), seeks.end());
  std::fprintf(stderr, "first picture drawn %.1f ms after start\n", first_drawn_ms);
  if (!seeks.empty())
    std::fprintf(stderr, "pictures made: %zu, median %.3f ms, worst %.3f ms\n", seeks.size(), seeks[seeks.size() / 2],
                 seeks.back());
  std::fprintf(stderr, "retraces: %llu paced, %llu missed\n", static_cast<unsigned long long>(pacing.due),
               static_cast<unsigned long long>(pacing.missed));
  std::fprintf(stderr, "kept states: %zu, %.1f MB%s\n", engine.kept_states(),
               static_cast<double>(engine.kept_bytes()) / (1024.0 * 1024.0),
               engine.prepared() ? "" : " (not yet the whole show)");
}

}  // namespace

}  // namespace retrace

// The module's entry point (see app/modules.h).
extern "C" int retrace_explore_in_window(const retrace::Options& options) {
  using namespace retrace;
  InterruptGuard interrupts;
  SdlWindow window;
  window.set_look(options.look);
  window.set_integer_scale(options.integer_scale);
  std::string error;
  if (!window.open(options.fullscreen, error)) {
    std::fprintf(stderr, "retrace: no display for the window (%s); use --render FILE to play without one\n",
                 error.c_str());
    return 1;
  }
  auto engine = std::make_unique<SeekEngine>(options.key_periods);
  const std::uint32_t last = engine->last_period();
  auto shared = std::make_unique<Shared>(
      ExploreController(last, options.has_start ? options.start_period : 0, options.has_start, Clock::now()));
  auto latest = std::make_unique<Latest>();
  PictureMaker maker(*engine, *shared, *latest, window);
  std::thread pictures = start_unsignalled([&] { maker.run(); });

  Explorer explorer(window, *shared, *latest, last);
  const int status = explorer.run(interrupts);
  {
    std::lock_guard lock(shared->mutex);
    shared->stop = true;
  }
  shared->changed.notify_one();
  pictures.join();  // before the window goes: the thread wakes it
  const std::string drawer = window.drawer();
  window.close();
  if (options.stats) {
    print_explore_stats(maker.pacing(), explorer.first_drawn_ms(), *engine);
    std::vector<LookCost> costs;
    for (Look look : all_looks) costs.push_back({look_name(look), window.draw_cost(look).frame_ns});
    print_look_costs(stderr, drawer, costs);
  }
  return status;
}

#endif
