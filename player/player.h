#pragma once
// The one player every front end drives: the window, the page (through
// WebAssembly) and the headless command reader. It holds the transport, what
// is shown over the picture (info box, inspector, help, messages, timeline
// bar) and the look, and takes every input as a command line: keys and mouse
// actions through the bindings, page controls and scripts directly.
//
// It knows no backend, no threads and no files. A front end:
//   - reports the drawable size and text unit (set_view) and its inputs
//     (press, the mouse_* calls, execute), each with the time it came;
//   - calls update(now) for the period due, and shows that period's picture
//     with what state(now) says is over it; next_change(now) says when to
//     look again if nothing comes in;
//   - takes the requests only it can carry out (take_request: save a
//     screenshot, go fullscreen, change the look, quit) and reports the
//     outcome back (report_saved / report_not_saved / report_fullscreen), so
//     that the messages are made here, the same in every front end.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_geometry.h"
#include "platform/screen_look.h"
#include "player/bindings.h"
#include "player/commands.h"
#include "player/osd.h"
#include "player/text_fitting.h"
#include "player/transport.h"

namespace retrace {

// Where the player's overlays go: the drawable size in pixels and the text
// unit, the size of one pixel of the 8x8 font in drawable pixels (at least 1),
// and where on the drawable the picture is (empty: letterboxed in it), so
// that the messages keep clear of the show's own text.
struct PlayerView {
  int width = 640, height = 480, unit = 1;
  ScreenRect picture{};
};

// What only a front end can do, asked of it in the order the commands came.
struct PlayerRequest {
  enum class Kind : std::uint8_t { screenshot, fullscreen, look, quit };
  Kind kind = Kind::quit;
  std::uint32_t period = 0;  // screenshot: the period to save, the one the commands before it went to
  std::string file;          // screenshot: the file; empty: a new retrace-NNNN.png
  bool replace = false;      // screenshot: an existing `file` may be replaced
  bool on = false;           // fullscreen: wanted on or off
  Look look = Look::sharp;   // look: the one to draw with
};

// Everything a front end reads to show the player, as of one moment.
struct PlayerState {
  std::uint32_t period = 0, last_period = 0;
  bool paused = true;
  int speed = 0;  // the transport's exponent: 2^speed times
  Look look = Look::sharp;
  bool info = false, inspector = false, help = false;
  int help_page = 0;        // the help's page shown, from 0
  bool fullscreen = false;  // wanted
  bool quit = false;        // asked for
  bool bar = false;         // the timeline bar is shown
  bool paused_mark = false; // the lasting "paused" mark is shown
  std::vector<std::string> messages;  // on-screen message lines, oldest first
  int mouse_x = -1, mouse_y = -1;     // drawable pixels; -1: not over the view
  bool dragging = false;              // the timeline bar's marker is being dragged

  Offered offered;                    // what the front end offers (the help leaves out the rest)

  bool operator==(const PlayerState&) const = default;
};

// What a command line did: an error (also shown as a message), for `wait`
// how long to wait before the next line, for `status` that the state is
// asked for.
struct Executed {
  bool ok = true;
  std::string error;
  bool wait = false;
  std::chrono::steady_clock::duration wait_for{};
  bool status = false;
};

// What a front end cannot do: the commands that ask for it are refused with
// a message that says so, and the help leaves out their keys.
struct PlayerLimits {
  bool fullscreen = true, looks = true;
  std::string where;  // e.g. "in the terminal", for the messages
};

class Player {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the timeline bar stays after the mouse last moved.
  static constexpr auto bar_linger = std::chrono::seconds(2);

  Player(std::uint32_t last_period, std::uint32_t start, bool paused, Look look, Clock::time_point now);

  void set_view(const PlayerView& view);
  const PlayerView& view() const { return view_; }
  void set_limits(const PlayerLimits& limits) { limits_ = limits; }
  const PlayerLimits& limits() const { return limits_; }

  // One command line (player/commands.h).
  Executed execute(std::string_view line, Clock::time_point now);
  // A key: its bound command, if any. Held (repeat), only commands that
  // repeat are run; the others are ignored, before they can toggle.
  // Returns whether the key was bound (a front end may pass unbound keys on).
  bool press(const KeyInput& key, Clock::time_point now);

  // The mouse, in drawable pixels. A press on the timeline bar seeks and
  // drags; a click on the picture runs the click binding (not while the
  // inspector covers it); the wheel runs the wheel bindings, one step a
  // notch; with Ctrl or Meta held it is left alone (returns false), as it
  // zooms in a browser.
  void mouse_move(int x, int y, Clock::time_point now);
  void mouse_down(int x, int y, Clock::time_point now);
  void mouse_up(int x, int y, Clock::time_point now);
  bool wheel(int notches, bool ctrl_or_meta, Clock::time_point now);  // positive: away from the user
  void mouse_left(Clock::time_point now);

  // The period due at `now` (playing moves it on).
  std::uint32_t update(Clock::time_point now);
  // When state(now) or update(now) next changes without any input.
  Clock::time_point next_change(Clock::time_point now) const;
  // The state at `now`, as of the last update.
  PlayerState state(Clock::time_point now) const;

  // Requests for the front end, oldest first; false when there are none.
  bool take_request(PlayerRequest& request);
  // The outcome of a screenshot request; makes the message.
  void report_saved(const std::string& name, Clock::time_point now);
  void report_not_saved(const std::string& reason, Clock::time_point now);
  // The window went fullscreen or back (also when the user did it otherwise).
  void report_fullscreen(bool on);
  // An error of the front end's or the session's, shown as a command's is.
  void show_error(const std::string& text, Clock::time_point now);

  const Transport& transport() const { return transport_; }

 private:
  Executed run(const Command& command, Clock::time_point now);
  void seeked(Clock::time_point now);  // a keyboard seek: the position and the bar for a moment
  void switch_flag(bool& flag, Switch what, const char* name, Clock::time_point now);

  Transport transport_;
  PlayerView view_;
  PlayerLimits limits_;
  Look look_;
  bool info_ = false, inspector_ = false, help_ = false, fullscreen_ = false, quit_ = false, osd_on_ = true;
  int help_page_ = 0;
  Osd osd_;
  std::deque<PlayerRequest> requests_;
  int mouse_x_ = -1, mouse_y_ = -1;
  bool dragging_ = false;
  Clock::time_point mouse_moved_{};
};

// The information box's lines: period, time, frame, section, speed, paused
// or playing. `frame` is the shown picture's timeline frame (0: boot).
std::vector<std::string> info_lines(const PlayerState& state, std::uint32_t frame);
// The same lines, each with its shorter forms (player/text_fitting.h).
std::vector<TextForms> info_forms(const PlayerState& state, std::uint32_t frame);
// The same in one line, for the inspector's header.
std::string info_header(const PlayerState& state, std::uint32_t frame);

}  // namespace retrace
