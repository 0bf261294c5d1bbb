// Explore mode in the terminal: a front end of explore mode's session
// (session/explore_session.h), which runs on a thread of its own
// (explore/session_host.h) with the keyframes and the run-ahead, as in the
// window. This thread turns the terminal's keys and mouse into the session's
// input and writes the newest picture above the bottom line, which holds the
// timeline bar, in half blocks or with sixel, with the information box, the
// messages and the help as text over it. With sixel the text cells are
// written after the picture, over it, and the picture is drawn whole again
// when text goes from a cell. A terminal slower than the pictures skips
// some: only the newest is written once the last has gone.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "explore/command_channels.h"
#include "explore/player_screenshot.h"
#include "explore/run_ahead.h"
#include "explore/session_host.h"
#include "platform/colours.h"
#include "player/layout.h"
#include "run/options.h"
#include "run/stats.h"
#include "session/explore_session.h"
#include "terminal/block_writer.h"
#include "terminal/half_blocks.h"
#include "terminal/picture_drawer.h"
#include "terminal/terminal_io.h"
#include "terminal/text_overlays.h"
#include "terminal/tty_session.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

// A terminal key in the player's terms: a typed character as it is, the
// named keys by name.
bool key_input_of(const TermEvent& e, KeyInput& key) {
  key = KeyInput{};
  key.shift = (e.modifiers & mod_shift) != 0;
  key.alt = (e.modifiers & mod_alt) != 0;
  key.ctrl = (e.modifiers & mod_ctrl) != 0;
  switch (e.key) {
    case TermKey::character:
      key.character = e.character;
      key.shift = false;  // already in the character
      return true;
    case TermKey::enter: key.key = NamedKey::enter; return true;
    case TermKey::tab: key.key = NamedKey::tab; return true;
    case TermKey::backspace: key.key = NamedKey::backspace; return true;
    case TermKey::escape: key.key = NamedKey::escape; return true;
    case TermKey::up: key.key = NamedKey::up; return true;
    case TermKey::down: key.key = NamedKey::down; return true;
    case TermKey::left: key.key = NamedKey::left; return true;
    case TermKey::right: key.key = NamedKey::right; return true;
    case TermKey::home: key.key = NamedKey::home; return true;
    case TermKey::end: key.key = NamedKey::end; return true;
    case TermKey::page_up: key.key = NamedKey::page_up; return true;
    case TermKey::page_down: key.key = NamedKey::page_down; return true;
    case TermKey::f1: key.key = NamedKey::f1; return true;
    case TermKey::none:
    case TermKey::interrupt: break;
  }
  return false;
}

// The newest presentation, from the session's thread to this one.
struct Handover {
  std::mutex mutex;
  std::uint64_t serial = 0;
  PeriodPicture picture;
  PlayerState state;
  std::uint64_t presented = 0;  // presentations with a new picture
};

// The session's calls, on its thread. What would be written to the
// terminal itself while it shows pictures (a script's errors and status
// lines, when standard error or output is that terminal) is kept and
// written once it has been given back; the errors show on screen meanwhile.
class TerminalFrontEnd : public SessionFrontEnd {
 public:
  TerminalFrontEnd(Handover& handover, CommandChannels& channels) : handover_(handover), channels_(channels) {}

  void present(const Presentation& p) override {
    {
      std::lock_guard lock(handover_.mutex);
      if (p.new_picture) {
        handover_.picture = *p.picture;
        ++handover_.presented;
      }
      handover_.state = p.state;
      ++handover_.serial;
    }
    TtySession::wake();
  }
  SaveOutcome save(const PeriodPicture& picture, const std::string& file, bool replace) override {
    return save_screenshot(picture, file, replace);
  }
  void set_fullscreen(bool) override {}  // not offered: a terminal has its own size
  void set_look(Look) override {}        // not offered: the terminal draws the exact picture its own way
  void report(const std::string& line, bool) override {
    if (errors_to_terminal_) {
      std::lock_guard lock(held_mutex_);
      held_errors_.push_back(line);
    } else {
      std::fprintf(stderr, "retrace: %s\n", line.c_str());
    }
  }
  void answer(SourceId source, const std::string& line) override {
    if (source == CommandChannels::commands_source && output_to_terminal_) {
      std::lock_guard lock(held_mutex_);
      held_output_.push_back(line);
    } else {
      channels_.answer(source, line);
    }
  }
  int pending_signal() override { return TtySession::interrupt_signal(); }

  // After the terminal is given back.
  void write_held() {
    std::lock_guard lock(held_mutex_);
    for (const std::string& line : held_output_) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (const std::string& line : held_errors_) std::fprintf(stderr, "retrace: %s\n", line.c_str());
    held_output_.clear();
    held_errors_.clear();
  }

 private:
  Handover& handover_;
  CommandChannels& channels_;
  const bool errors_to_terminal_ = isatty(STDERR_FILENO) != 0;
  const bool output_to_terminal_ = isatty(STDOUT_FILENO) != 0;
  std::mutex held_mutex_;
  std::vector<std::string> held_errors_, held_output_;
};

class TerminalExplorer {
 public:
  // `drawer`: sixel's, or null for the half blocks.
  TerminalExplorer(TtySession& tty, SessionHost& host, Handover& handover, std::unique_ptr<PictureDrawer> drawer,
                   CellSize cell)
      : tty_(tty), host_(host), handover_(handover), drawer_(std::move(drawer)), cell_(cell) {}

  // Returns the exit status.
  int run(InputDecoder& decoder, std::vector<TermEvent> events);
  std::uint64_t pictures() const { return pictures_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  void resize();
  void handle(const TermEvent& e, Clock::time_point now);
  bool take_handover();
  bool draw();  // false: the terminal is gone
  void draw_over_graphics(const std::uint8_t* palette);

  TtySession& tty_;
  SessionHost& host_;
  Handover& handover_;
  std::unique_ptr<PictureDrawer> drawer_;
  CellSize cell_;
  int cols_ = 0, rows_ = 0;
  std::unique_ptr<HalfBlockRenderer> renderer_;
  std::uint64_t taken_ = 0;
  bool has_picture_ = false;
  PeriodPicture picture_;
  PlayerState state_;
  bool stale_ = true;
  CellGrid shown_, next_;
  std::string out_;
  std::uint64_t pictures_ = 0, bytes_ = 0;
  int status_ = 0;
  bool interrupted_ = false;
};

void TerminalExplorer::resize() {
  const TtySession::Size size = tty_.size();
  cols_ = std::max(size.cols, 1);
  rows_ = std::max(size.rows, 2);
  // The picture above the bottom line, which is the timeline's.
  renderer_ = std::make_unique<HalfBlockRenderer>(cols_, rows_ - 1);
  // The drawer leaves the bottom line free itself.
  if (drawer_) drawer_->set_area(DrawArea{cols_, rows_, cell_.w, cell_.h});
  host_.post([view = cell_player_view(cols_, rows_)](ExploreSession& s) { s.set_view(view); });
  shown_ = CellGrid{};
  out_ += "\x1b[0m\x1b[2J";
  stale_ = true;
}

void TerminalExplorer::handle(const TermEvent& e, Clock::time_point now) {
  if (e.kind == TermEvent::Kind::key) {
    if (e.key == TermKey::interrupt) {
      interrupted_ = true;
      status_ = 128 + SIGINT;
      return;
    }
    KeyInput key;
    if (key_input_of(e, key)) host_.post([key, now](ExploreSession& s) { s.press(key, now); });
    return;
  }
  if (e.kind != TermEvent::Kind::mouse) return;
  const int x = cell_view_x(e.col), y = cell_view_y(e.row);
  if (e.button >= 64) {
    if (e.pressed) {
      const int notches = e.button == 64 ? 1 : -1;
      const bool ctrl = (e.modifiers & mod_ctrl) != 0;
      host_.post([notches, ctrl, now](ExploreSession& s) { s.wheel(notches, ctrl, now); });
    }
  } else if (e.motion) {
    host_.post([x, y, now](ExploreSession& s) { s.mouse_move(x, y, now); });
  } else if (e.pressed && e.button == 0) {
    host_.post([x, y, now](ExploreSession& s) { s.mouse_down(x, y, now); });
  } else if (!e.pressed) {
    host_.post([x, y, now](ExploreSession& s) { s.mouse_up(x, y, now); });
  }
}

bool TerminalExplorer::take_handover() {
  std::lock_guard lock(handover_.mutex);
  if (handover_.serial == taken_) return false;
  taken_ = handover_.serial;
  picture_ = handover_.picture;
  state_ = handover_.state;
  has_picture_ = true;
  return true;
}

void TerminalExplorer::draw_over_graphics(const std::uint8_t* palette) {
  // A cell that held text and holds none now shows the picture again: the
  // picture is drawn whole (and the bottom line in the border's colour).
  bool text_gone = shown_.cells.size() != next_.cells.size();
  for (std::size_t i = 0; !text_gone && i < next_.cells.size(); ++i)
    text_gone = shown_.cells[i].text != 0 && next_.cells[i].text == 0;
  if (text_gone) drawer_->invalidate();
  const std::size_t before = out_.size();
  drawer_->draw(picture_.pixels.data(), palette, out_);
  const bool picture_drawn = out_.size() != before;
  // The text cells again wherever the picture may have covered them or they
  // changed: write_cells writes the cells where `from` differs from `next_`,
  // so those are made to differ (a text no cell holds) and the rest are not.
  constexpr char32_t unlike_any = 1;
  CellGrid from = next_;
  for (std::size_t i = 0; i < from.cells.size(); ++i) {
    const bool changed = i >= shown_.cells.size() || !(shown_.cells[i] == next_.cells[i]);
    if (next_.cells[i].text != 0 && (picture_drawn || text_gone || changed)) from.cells[i].text = unlike_any;
  }
  write_cells(from, next_, 0, 0, out_);
  // The bottom line when the bar has gone from it.
  if (text_gone) {
    CellGrid line{cols_, 1, std::vector<Cell>(next_.cells.end() - cols_, next_.cells.end())};
    write_cells(CellGrid{}, line, 0, rows_ - 1, out_);
  }
}

bool TerminalExplorer::draw() {
  if (!has_picture_) return true;
  std::array<std::uint8_t, colour_entries * 3> palette{};
  convert_colour_table(picture_.dac.data(), rgb_layout, palette.data());
  const Rgb border{palette[0], palette[1], palette[2]};
  if (drawer_) {
    next_ = CellGrid{cols_, rows_, std::vector<Cell>(static_cast<std::size_t>(cols_ * rows_), Cell{border, border})};
  } else {
    renderer_->render(picture_.pixels.data(), palette.data(), next_);
    // The bottom line in the border's colour, under the bar when it shows.
    next_.cells.resize(static_cast<std::size_t>(cols_ * rows_), Cell{border, border});
    next_.rows = rows_;
  }
  const OverlayLayout layout =
      layout_overlays(cell_player_view(cols_, rows_), overlay_content(state_, picture_.frame, PageRoles{}));
  draw_text_overlays(layout, state_, next_);
  if (drawer_) {
    draw_over_graphics(palette.data());
  } else {
    write_cells(shown_, next_, 0, 0, out_);
  }
  std::swap(shown_, next_);
  stale_ = false;
  if (out_.empty()) return true;
  ++pictures_;
  bytes_ += out_.size();
  const bool written = tty_.write_all(out_);
  out_.clear();
  return written || TtySession::interrupt_signal() != 0;
}

int TerminalExplorer::run(InputDecoder& decoder, std::vector<TermEvent> events) {
  resize();
  for (;;) {
    const Clock::time_point now = Clock::now();
    for (const TermEvent& e : events) handle(e, now);
    events.clear();
    if (interrupted_) return status_;
    if (const int signal = TtySession::interrupt_signal()) return 128 + signal;
    if (host_.done()) return host_.exit_status();
    if (TtySession::take_resized()) resize();
    if ((take_handover() || stale_) && !draw()) {
      std::fprintf(stderr, "retrace: the terminal went away\n");
      return 1;
    }
    // The session's thread wakes this one with each presentation, and the
    // signals do; the input decoder keeps its own time for a lone Escape.
    if (!read_input(tty_, decoder, -1, events)) {
      // A line that hangs up also sends SIGHUP: its way out, if it has come.
      if (TtySession::interrupt_signal() == SIGHUP) return 128 + SIGHUP;
      std::fprintf(stderr, "retrace: the terminal went away\n");
      return 1;
    }
  }
}

}  // namespace

}  // namespace retrace

// Called by the module's entry (terminal/terminal_module.cpp) with the request made into
// options; kept out of the module's exported names.
extern "C" [[gnu::visibility("hidden")]] int retrace_explore_in_terminal(const retrace::Options& options,
                                                                          retrace::RunAhead& run_ahead) {
  using namespace retrace;
  std::string error;
  if (options.commands_path == "-") {
    std::fprintf(stderr, "retrace: --commands - cannot be read in the terminal, whose standard input is its "
                         "keyboard; name a file or a FIFO, or use --ipc\n");
    return 2;
  }
  CommandChannels channels;
  if ((!options.commands_path.empty() && !channels.open_commands(options.commands_path, true, error)) ||
      (!options.ipc_path.empty() && !channels.open_socket(options.ipc_path, error))) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
  const bool reading = !options.commands_path.empty() || !options.ipc_path.empty();
  TtySession tty;
  if (!tty.open(STDIN_FILENO, STDOUT_FILENO, true, error)) {
    std::fprintf(stderr, "retrace: --terminal plays in a terminal, and %s\n", error.c_str());
    return 2;
  }
  InputDecoder decoder;
  std::vector<TermEvent> early;
  // Half blocks, or sixel where the terminal draws it: its text can be
  // written over a sixel picture. A kitty picture lies over the text, so
  // there explore mode draws blocks.
  const TermReplies replies = ask_terminal(tty, decoder, early);
  TermDrawing asked = TermDrawing::automatic;
  find_drawing(options.terminal_drawing, asked);
  std::unique_ptr<PictureDrawer> drawer;
  if (choose_drawing(asked, replies) == TermDrawing::sixel) drawer = make_graphics_drawer(TermDrawing::sixel);
  const TtySession::Size size = tty.size();
  const CellSize cell = cell_size(replies, size.cols, size.rows, size.width_px, size.height_px);

  Handover handover;
  TerminalFrontEnd front(handover, channels);
  std::unique_ptr<SeekEngine> engine = run_ahead.take();
  const std::size_t keyframes = run_ahead.keyframes();
  SessionHost host(std::move(engine), front, reading ? &channels : nullptr, [] { TtySession::wake(); });
  SessionSettings settings;
  settings.start = options.has_start ? options.start_period : 0;
  settings.paused = options.has_start;
  settings.look = options.look;
  settings.limits = {false, false, "in the terminal"};
  settings.keyframes = keyframes;
  const Clock::time_point play_start = Clock::now();
  const double cpu_start = process_cpu_seconds();
  host.begin(settings, play_start);
  TerminalExplorer explorer(tty, host, handover, std::move(drawer), cell);
  const int status = explorer.run(decoder, std::move(early));
  host.stop();
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  const double play_seconds = std::chrono::duration<double>(Clock::now() - play_start).count();
  tty.close();
  front.write_held();
  if (status > 128) std::fprintf(stderr, "retrace: interrupted\n");
  if (options.stats) {
    if (const ExploreSession* session = host.session())
      for (const std::string& line : session->stats_lines()) std::fprintf(stderr, "%s\n", line.c_str());
    std::uint64_t presented = 0;
    {
      std::lock_guard lock(handover.mutex);
      presented = handover.presented;
    }
    std::fprintf(stderr, "terminal: explore mode, %llu pictures written, %llu bytes; %llu new pictures made\n",
                 static_cast<unsigned long long>(explorer.pictures()),
                 static_cast<unsigned long long>(explorer.bytes()), static_cast<unsigned long long>(presented));
    print_process_cost(stderr, cpu_seconds, play_seconds);
  }
  return status;
}
