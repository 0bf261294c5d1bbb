#pragma once
// The window backend. The show runs on a thread of its own against
// SdlDisplay, which paces its retraces on a steady 70 Hz clock and hands every
// period's image to a PictureMailbox. The main thread runs SdlWindow, which owns
// every SDL call: it handles input and shows, at each refresh of the monitor,
// what the presentation policy (pacing/presentation_policy.h) says the
// refresh shows of the pictures it has been handed: one period, or several
// mixed in linear light. The monitor's refresh never paces the show.
//
// This header needs no SDL headers, so the geometry and the retrace grid can be
// tested in any build.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "looks/overlay.h"
#include "looks/renderer_choice.h"
#include "pacing/paced_display.h"
#include "pacing/picture_history.h"
#include "pacing/picture_mailbox.h"
#include "pacing/presentation_policy.h"
#include "pacing/presentation_report.h"
#include "pacing/refresh_meter.h"
#include "platform/retrace_grid.h"
#include "platform/screen_geometry.h"
#include "platform/screen_look.h"
#include "platform/vga_display.h"
#include "window/presenter.h"
#include "window/window_events.h"

struct SDL_Window;
union SDL_Event;

namespace retrace {

// The platform for the window: the shared display state, with retraces paced
// on the 70 Hz grid of a steady clock.
class SdlDisplay : public PacedDisplay {
 public:
  explicit SdlDisplay(PictureMailbox& mailbox) : PacedDisplay(&mailbox) {}
};

// Whether a Wayland compositor could be reached at all, from the values of
// WAYLAND_SOCKET, WAYLAND_DISPLAY and XDG_RUNTIME_DIR (null: not set).
bool wayland_reachable(const char* socket, const char* display, const char* runtime_dir);

// What drawing the window cost, for one look: the time from the start of a
// draw to the picture shown (the swap, with the driver's work finished), for
// each frame drawn with it, in order. Room for a long run is kept from the
// start, so that recording does not allocate while the show plays.
struct DrawCost {
  std::vector<std::uint32_t> frame_ns;
  DrawCost() { frame_ns.reserve(1 << 14); }
};

// The window and what draws into it (window/presenter.h). Every call
// on the thread that opened it (SDL's video calls belong to one thread).
class SdlWindow {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() { close(); }

  // Starts SDL video and opens the window. On failure returns false with
  // `error` saying why, and leaves nothing open. With a mailbox, pump() shows
  // its latest image; without, the caller hands pictures in with
  // set_picture().
  bool open(bool fullscreen, PictureMailbox& mailbox, std::string& error);
  bool open(bool fullscreen, std::string& error);
  // Destroys the window and stops SDL; the mailbox no longer wakes anything.
  void close();
  bool is_open() const { return window_ != nullptr; }

  // How the picture is drawn; any time, before or after open.
  void set_look(Look look);
  Look look() const { return look_; }
  void set_integer_scale(bool on);
  bool integer_scale() const { return integer_scale_; }
  // Before open: who draws the looks (looks/renderer_choice.h).
  void set_renderer(RendererChoice choice) { renderer_choice_ = choice; }
  // Before open: draw with SDL's renderer even where OpenGL would do (for
  // tests of that path).
  void use_sdl_renderer() { sdl_renderer_only_ = true; }
  // Before open: how the pictures meet the refreshes (--sync), and whether
  // fullscreen asks for a display mode at a multiple of 70 Hz (--refresh 70).
  void set_sync(SyncMode mode) { sync_ = mode; }
  SyncMode sync() const { return sync_; }
  void set_refresh_multiple(bool on) { refresh_multiple_ = on; }

  struct Input {
    int keys = 0;         // key presses
    bool closed = false;  // the user closed the window
    bool lost = false;    // the display has gone, or drawing failed; error() says how
    bool draw_failed = false;  // lost because drawing failed (the display may still be there)
  };
  // Waits up to timeout_ms for input or a new image, handles everything that
  // is queued, and draws the latest image if the window needs it.
  Input pump(int timeout_ms);
  const std::string& error() const { return error_; }

  // For a caller that runs its own loop (explore mode): waits up to
  // timeout_ms for input (less when a refresh is due sooner), handles
  // everything queued and appends what the user did to `events`; then
  // draw_if_needed() draws whatever a refresh due by now shows.
  Input poll(int timeout_ms, std::vector<WindowEvent>& events);
  bool draw_if_needed();
  // A picture of the timeline (explore mode's, with its place on it): 64,000
  // palette indices and the 256 x 3 6-bit levels. Ids rise by one a picture.
  void add_picture(const TimelineEntry& entry, const std::uint8_t* pixels, const std::uint8_t* dac);
  // How many pictures come due a second while the timeline plays (70 at 1x;
  // watching's is 70), 0 while it is paused.
  void set_timeline_rate(double rate) { timeline_rate_ = rate; }
  // The picture to show from now on, as a timeline of one picture that has
  // stopped: 64,000 palette indices and the 256 x 3 6-bit levels.
  void set_picture(const std::uint8_t* pixels, const std::uint8_t* dac);
  // A mix of exact pictures to show from now on, held as a stopped
  // timeline's last refresh would hold it (for a caller that chooses the mix
  // itself); the next picture handed in ends it.
  void show_mix(const std::vector<BlendPart>& parts);
  // Images drawn over everything, in order, until the next call.
  void set_overlays(const std::vector<OverlayImage>& overlays);
  void set_fullscreen(bool fullscreen);
  bool fullscreen() const;
  void set_cursor_visible(bool visible);
  // The drawable's size in pixels (larger than the window's on high-DPI
  // screens), where overlays are placed, and where on it the picture goes;
  // 0 x 0 before open.
  void drawable_size(int& width, int& height) const;
  ScreenRect picture_rect() const;
  // Wakes a poll() that is waiting, from any thread, while the window is open.
  void wake() const;

  // How the window draws ("OpenGL 3.3 core (...)"), what each look cost, and
  // how many overlay images went up (an unchanged one does not).
  // With why it draws so: "the processor, ...: OpenGL here is drawn in
  // software (llvmpipe ...)".
  std::string drawer() const {
    return presenter_ != nullptr ? presenter_->description() + ": " + drawer_reason_ : std::string();
  }
  // When the first picture was shown; the clock's epoch before.
  std::chrono::steady_clock::time_point first_drawn() const { return first_drawn_; }
  const DrawCost& draw_cost(Look look) const { return costs_[static_cast<std::size_t>(look)]; }
  std::uint64_t overlay_uploads() const { return presenter_ != nullptr ? presenter_->overlay_uploads() : 0; }
  // What the display showed (--stats): its rate and how it was found, the
  // refreshes each picture got; the presents end with the call.
  std::vector<std::string> presentation_lines();

 private:
  bool open_window(bool fullscreen, std::string& error);
  bool make_presenter(bool fullscreen, int width, int height, std::string& error);
  // Fullscreen at the desktop's mode, or with --refresh 70 at a multiple of
  // 70 Hz, saying which (once for each outcome); off again.
  void apply_fullscreen(bool on);
  // The refresh begins again: the display (or its mode) may be another.
  void refresh_changed();
  // Waits up to timeout_ms, less where a refresh is due sooner, for the
  // first event; false when none came.
  bool wait_event(int timeout_ms, SDL_Event& event);
  // Takes what the mailbox holds, then plans and draws the refresh due, if
  // any is; false when drawing failed.
  bool present_due();
  // The nanoseconds on the steady clock, the clock of the pictures' due times.
  static std::int64_t now_ns();
  bool draw();
  // The renderer lost what it had drawn into (`device`: all its textures
  // too): remade, and the picture drawn again.
  void renderer_reset(bool device, Input& input);
  // Whether an event is to be passed over: a key that was already down when
  // the window got the focus, until it is let go, and the system's own
  // events that say so.
  bool from_held_key(const SDL_Event& event);

  PictureMailbox* mailbox_ = nullptr;
  bool text_repeat_ = false;  // the last key press's repeat flag, for its text
  // Keys down when the window opened or got the focus, by X key code, not
  // yet let go.
  std::array<bool, 256> held_keys_{};
  bool focus_keys_due_ = false;  // opened or focused: X's list of the keys down comes next
  bool next_key_held_ = false;   // the key event coming is one of those
  bool text_held_ = false;       // and so is the text event after it
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool sdl_started_ = false;
  bool sdl_renderer_only_ = false;
  RendererChoice renderer_choice_ = RendererChoice::automatic;
  std::string drawer_reason_;
  std::chrono::steady_clock::time_point first_drawn_{};
  bool dirty_ = true;            // the window must be drawn again
  bool picture_changed_ = true;  // the presenter has not had this picture yet
  // The presentation: the pictures handed in, the policy's state, the
  // refresh and what was shown of them.
  SyncMode sync_ = SyncMode::even;
  bool refresh_multiple_ = false;
  bool presenter_waits_ = false;  // the presenter's draws wait for the refresh
  std::string refresh_said_;     // the last line --refresh 70 said
  PictureHistory history_;
  double timeline_rate_ = 70;
  std::uint64_t next_id_ = 1;    // for pictures that come without one
  PolicyState policy_;
  RefreshMeter meter_;
  PresentationReport report_;
  RefreshPlan held_mix_;         // show_mix's plan, in place of the policy's (count 0: none)
  RefreshPlan shown_;            // what the last draw showed
  RefreshInterval shown_interval_;  // and the timeline's time it showed
  bool shown_any_ = false;
  std::int64_t next_refresh_ns_ = 0;   // the refresh the next draw is for, where the window keeps time
  std::int64_t last_present_ns_ = 0;   // when the last present returned
  bool presented_ = false;
  bool presents_consecutive_ = false;  // the last present was the refresh after the one before
  std::array<BlendPart, max_blend_parts> parts_{};
  std::size_t part_count_ = 0;
  Look look_ = Look::sharp;
  bool integer_scale_ = false;
  std::uint32_t wake_event_ = 0;
  std::uint64_t seen_ = 0;
  std::array<std::uint8_t, 64000> pixels_{};
  std::array<std::uint8_t, dac_entries * 3> dac_{};
  std::string error_;
  std::vector<OverlayImage> overlays_;
  std::array<DrawCost, all_looks.size()> costs_{};
};

}  // namespace retrace
