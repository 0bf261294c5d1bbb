// Explore mode in the window: the show as a video player shows it, with
// pause, steps both ways, seeks, speeds, an information box, a timeline bar
// and an inspector. Everything runs on this one thread: the seek engine makes
// each period's picture when the play clock or a key asks for it, and spends
// the time between pictures running ahead so that later seeks are quick.
#ifdef RETRACE_WINDOW
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/explore_controller.h"
#include "app/explore_overlay.h"
#include "app/interrupts.h"
#include "app/options.h"
#include "app/png_file.h"
#include "app/startup_clock.h"
#include "platform/sdl/sdl_window.h"
#include "runtime/seek_engine.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto bar_linger = std::chrono::seconds(2);  // the bar hides when the mouse rests this long
constexpr auto idle_check = std::chrono::milliseconds(50);
// Running ahead takes at most this much at a time, and leaves this much
// before the next picture is due.
constexpr auto prepare_slice = std::chrono::milliseconds(4);
constexpr auto prepare_margin = std::chrono::milliseconds(2);

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What the window shows besides the picture, and when each part was drawn.
struct Overlays {
  bool info = false, inspector = false, bar = false;
  RgbaImage info_image, bar_image, inspector_image;
  std::uint64_t serial = 0;
  std::vector<OverlayImage> placed;
};

OverlayImage place(const RgbaImage& image, int x, int y, std::uint64_t serial) {
  return OverlayImage{x, y, image.width, image.height, image.rgba.data(), serial};
}

// How the play clock was kept: every period that came due while playing
// was either on screen in time or missed.
struct Pacing {
  std::uint64_t due = 0, missed = 0;
  std::vector<double> seek_ms;
};

class Explorer {
 public:
  Explorer(const Options& options, SdlWindow& window)
      : options_(options),
        window_(window),
        engine_(options.key_periods),
        control_(engine_.last_period(), options.has_start ? options.start_period : 0, options.has_start,
                 Clock::now()) {}

  int run(InterruptGuard& interrupts);

 private:
  void show_period(std::uint32_t period, Clock::time_point now);
  void handle(const WindowEvent& e, Clock::time_point now, bool& quit);
  void update_overlays(Clock::time_point now);
  void save_picture();
  void print_stats() const;

  const Options& options_;
  SdlWindow& window_;
  SeekEngine engine_;
  ExploreController control_;
  Overlays overlays_;
  std::uint32_t shown_ = UINT32_MAX;
  bool overlays_stale_ = true;
  int mouse_x_ = -1, mouse_y_ = -1;
  bool dragging_ = false;
  Clock::time_point mouse_moved_{};
  Clock::time_point due_since_{};  // when the period to show next came due
  bool user_moved_ = false;         // the last input moved in the show: not the play clock's doing
  Pacing pacing_;
  double first_picture_ms_ = -1;
  int drawn_w_ = 0, drawn_h_ = 0;
};

void Explorer::show_period(std::uint32_t period, Clock::time_point now) {
  const Clock::time_point start = Clock::now();
  const PeriodPicture& picture = engine_.seek(period);
  const Clock::time_point ready = Clock::now();
  pacing_.seek_ms.push_back(ms(ready - start));
  window_.set_picture(picture.pixels.data(), picture.dac.data());
  if (!control_.paused() && !user_moved_) {
    // The picture is late if the next period came due before it was ready.
    ++pacing_.due;
    if (ready - due_since_ > std::chrono::nanoseconds(1'000'000'000 / 70)) ++pacing_.missed;
  }
  (void)now;
  user_moved_ = false;
  shown_ = period;
  overlays_stale_ = true;
}

void Explorer::save_picture() {
  const PeriodPicture& picture = engine_.picture();
  char stem[32];
  std::snprintf(stem, sizeof stem, "retrace-%04u", picture.period);
  std::string error;
  const std::string name = write_new_period_png(stem, picture.pixels.data(), picture.dac.data(), error);
  if (name.empty()) {
    std::fprintf(stderr, "retrace: the picture of period %u was not saved: %s\n", picture.period, error.c_str());
  } else {
    std::fprintf(stderr, "retrace: period %u saved as %s\n", picture.period, name.c_str());
  }
}

void Explorer::handle(const WindowEvent& e, Clock::time_point now, bool& quit) {
  int width = 0, height = 0;
  window_.drawable_size(width, height);
  const int scale = overlay_scale(height);
  const TimelineBar bar = timeline_bar(width, scale);
  const std::uint32_t before = control_.period();
  switch (e.kind) {
    case WindowEvent::Kind::key:
      switch (control_.press(e.key, e.shift, now)) {
        case ExploreController::Action::quit: quit = true; break;
        case ExploreController::Action::save_picture:
          if (!e.repeat) save_picture();
          break;
        case ExploreController::Action::toggle_info:
          if (!e.repeat) overlays_.info = !overlays_.info;
          break;
        case ExploreController::Action::toggle_inspector:
          if (!e.repeat) {
            overlays_.inspector = !overlays_.inspector;
            engine_.keep_pages(overlays_.inspector);
          }
          break;
        case ExploreController::Action::toggle_fullscreen:
          if (!e.repeat) window_.set_fullscreen(!window_.fullscreen());
          break;
        case ExploreController::Action::cycle_look:
        case ExploreController::Action::none:
          break;
      }
      overlays_stale_ = true;
      break;
    case WindowEvent::Kind::mouse_move:
      mouse_x_ = e.x;
      mouse_y_ = e.y;
      mouse_moved_ = now;
      window_.set_cursor_visible(true);
      if (dragging_) control_.seek(timeline_period_at(e.x, width, scale, control_.last_period()), now);
      overlays_stale_ = true;
      break;
    case WindowEvent::Kind::mouse_down:
      mouse_x_ = e.x;
      mouse_y_ = e.y;
      mouse_moved_ = now;
      if (mouse_y_ >= height - bar.height) {
        dragging_ = true;
        control_.seek(timeline_period_at(e.x, width, scale, control_.last_period()), now);
      }
      overlays_stale_ = true;
      break;
    case WindowEvent::Kind::mouse_up:
      dragging_ = false;
      break;
    case WindowEvent::Kind::wheel:
      // Away from the user is forward, as players have it.
      control_.step(e.wheel, now);
      break;
    case WindowEvent::Kind::mouse_left:
      mouse_x_ = mouse_y_ = -1;
      dragging_ = false;
      overlays_stale_ = true;
      break;
  }
  if (control_.period() != before) user_moved_ = true;
}

void Explorer::update_overlays(Clock::time_point now) {
  int width = 0, height = 0;
  window_.drawable_size(width, height);
  if (width != drawn_w_ || height != drawn_h_) overlays_stale_ = true;
  const bool bar = dragging_ || (mouse_y_ >= 0 && now - mouse_moved_ < bar_linger);
  if (bar != overlays_.bar) overlays_stale_ = true;
  if (!overlays_stale_) return;
  overlays_stale_ = false;
  overlays_.bar = bar;
  drawn_w_ = width;
  drawn_h_ = height;
  if (window_.fullscreen() && !bar) window_.set_cursor_visible(false);
  const int scale = overlay_scale(height);
  const int margin = 4 * scale;
  const std::uint64_t serial = ++overlays_.serial;
  overlays_.placed.clear();
  const PeriodPicture& picture = engine_.picture();
  const InfoLines info{picture.period, control_.last_period(), picture.frame, control_.speed(), control_.paused()};
  if (overlays_.inspector) {
    // The information comes along in the inspector's own header.
    const InspectorView view{mouse_x_, mouse_y_};
    draw_inspector(overlays_.inspector_image, width, height, picture, engine_.pages(), view, info_header(info));
    overlays_.placed.push_back(place(overlays_.inspector_image, 0, 0, serial));
  } else if (overlays_.info) {
    draw_info(overlays_.info_image, info_text(info), scale);
    overlays_.placed.push_back(place(overlays_.info_image, margin, margin, serial));
  }
  if (bar) {
    draw_timeline(overlays_.bar_image, width, scale, picture.period, control_.last_period());
    overlays_.placed.push_back(place(overlays_.bar_image, 0, height - overlays_.bar_image.height, serial));
  }
  window_.set_overlays(overlays_.placed);
}

int Explorer::run(InterruptGuard& interrupts) {
  std::vector<WindowEvent> events;
  bool quit = false;
  Clock::time_point next_due = Clock::now();
  while (!quit) {
    Clock::time_point now = Clock::now();
    const std::uint32_t due = control_.update(now);
    if (due != shown_) {
      due_since_ = next_due;
      show_period(due, now);
    }
    next_due = control_.next_change(now);
    update_overlays(now);
    if (!window_.draw_if_needed()) {
      std::fprintf(stderr, "retrace: lost the display: %s\n", window_.error().c_str());
      return 1;
    }
    if (first_picture_ms_ < 0) first_picture_ms_ = ms(Clock::now() - process_start_time);

    // Until the next picture is due (or the bar is to hide): run ahead if
    // there is anything left to prepare, then wait for input.
    now = Clock::now();
    Clock::time_point wake = std::min(next_due, now + idle_check);
    if (overlays_.bar && !dragging_) wake = std::min(wake, mouse_moved_ + bar_linger);
    if (!engine_.prepared() && wake - now > prepare_margin)
      engine_.prepare(std::min<Clock::duration>(prepare_slice, wake - now - prepare_margin));
    now = Clock::now();
    const int timeout_ms =
        wake <= now ? 0 : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count());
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
  if (options_.stats) print_stats();
  return 0;
}

void Explorer::print_stats() const {
  std::vector<double> seeks = pacing_.seek_ms;
  std::sort(seeks.begin(), seeks.end());
  std::fprintf(stderr, "first picture: %.1f ms after start\n", first_picture_ms_);
  if (!seeks.empty())
    std::fprintf(stderr, "pictures made: %zu, median %.3f ms, worst %.3f ms\n", seeks.size(), seeks[seeks.size() / 2],
                 seeks.back());
  std::fprintf(stderr, "retraces: %llu paced, %llu missed\n", static_cast<unsigned long long>(pacing_.due),
               static_cast<unsigned long long>(pacing_.missed));
  std::fprintf(stderr, "kept states: %zu, %.1f MB%s\n", engine_.kept_states(),
               static_cast<double>(engine_.kept_bytes()) / (1024.0 * 1024.0),
               engine_.prepared() ? "" : " (not yet the whole show)");
}

}  // namespace

}  // namespace retrace

// The module's entry point (see app/modules.h).
extern "C" int retrace_explore_in_window(const retrace::Options& options) {
  using namespace retrace;
  InterruptGuard interrupts;
  SdlWindow window;
  std::string error;
  if (!window.open(options.fullscreen, error)) {
    std::fprintf(stderr, "retrace: no display for the window (%s); use --render FILE to play without one\n",
                 error.c_str());
    return 1;
  }
  auto explorer = std::make_unique<Explorer>(options, window);
  const int status = explorer->run(interrupts);
  window.close();
  return status;
}

#endif
