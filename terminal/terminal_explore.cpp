// Explore mode in the terminal: the one player (player/player.h) driven by
// the terminal's keys and mouse, its pictures from the seek engine drawn
// above the bottom line, which holds the timeline bar, in half blocks or with
// sixel; the information box, the messages and the help as text over the
// picture. With sixel the text cells are written after the picture, over
// it, and the picture is drawn whole again when text goes from a cell.
//
// One thread: a seek runs at most 16 frames, well within a period, and the
// engine runs ahead in the spare time between pictures.

#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "explore/player_screenshot.h"
#include "explore/run_ahead.h"
#include "platform/colours.h"
#include "player/layout.h"
#include "player/player.h"
#include "player/script.h"
#include "run/options.h"
#include "runtime/seek_engine.h"
#include "terminal/block_writer.h"
#include "terminal/half_blocks.h"
#include "terminal/picture_drawer.h"
#include "terminal/terminal_io.h"
#include "terminal/text_overlays.h"
#include "terminal/tty_session.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait between looks at the signals.
constexpr auto flag_check = std::chrono::milliseconds(100);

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

class TerminalExplorer {
 public:
  // `drawer`: sixel's, or null for the half blocks.
  TerminalExplorer(TtySession& tty, SeekEngine& engine, Player& player, Script* script,
                   std::unique_ptr<PictureDrawer> drawer, CellSize cell)
      : tty_(tty), engine_(engine), player_(player), script_(script), drawer_(std::move(drawer)), cell_(cell) {}

  // Returns the exit status.
  int run(InputDecoder& decoder, std::vector<TermEvent> events);
  std::uint64_t pictures() const { return pictures_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  void resize();
  void handle(const TermEvent& e, Clock::time_point now);
  bool take_requests(Clock::time_point now);  // false: quit
  void run_script(Clock::time_point now);
  bool draw(Clock::time_point now);  // false: the terminal is gone
  void draw_over_graphics(const PeriodPicture& picture, const std::uint8_t* palette);

  TtySession& tty_;
  SeekEngine& engine_;
  Player& player_;
  Script* script_;
  std::unique_ptr<PictureDrawer> drawer_;
  CellSize cell_;
  Clock::time_point script_due_{};
  int cols_ = 0, rows_ = 0;
  std::unique_ptr<HalfBlockRenderer> renderer_;
  std::uint32_t shown_period_ = UINT32_MAX;
  PlayerState shown_state_;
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
  player_.set_view(cell_player_view(cols_, rows_));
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
    if (key_input_of(e, key)) player_.press(key, now);
    return;
  }
  if (e.kind != TermEvent::Kind::mouse) return;
  const int x = cell_view_x(e.col), y = cell_view_y(e.row);
  if (e.button >= 64) {
    if (e.pressed) player_.wheel(e.button == 64 ? 1 : -1, (e.modifiers & mod_ctrl) != 0, now);
  } else if (e.motion) {
    player_.mouse_move(x, y, now);
  } else if (e.pressed && e.button == 0) {
    player_.mouse_down(x, y, now);
  } else if (!e.pressed) {
    player_.mouse_up(x, y, now);
  }
}

bool TerminalExplorer::take_requests(Clock::time_point now) {
  PlayerRequest request;
  while (player_.take_request(request)) {
    switch (request.kind) {
      case PlayerRequest::Kind::screenshot: {
        std::string error;
        const std::string name = save_screenshot(request, engine_.seek(request.period), error);
        shown_period_ = UINT32_MAX;  // the engine's picture is that period's now
        if (name.empty())
          player_.report_not_saved(error, now);
        else
          player_.report_saved(name, now);
        break;
      }
      case PlayerRequest::Kind::fullscreen: player_.report_fullscreen(false); break;  // a terminal has its own size
      case PlayerRequest::Kind::look: break;  // the half blocks are the terminal's one look
      case PlayerRequest::Kind::quit: return false;
    }
  }
  return true;
}

void TerminalExplorer::run_script(Clock::time_point now) {
  while (script_ != nullptr && !script_->done() && now >= script_due_) {
    script_->run_line(player_, now);
    if (!take_requests(now)) {
      player_.execute("quit", now);
      return;
    }
    script_due_ = now + script_->wait();
  }
}

void TerminalExplorer::draw_over_graphics(const PeriodPicture& picture, const std::uint8_t* palette) {
  // A cell that held text and holds none now shows the picture again: the
  // picture is drawn whole (and the bottom line in the border's colour).
  bool text_gone = shown_.cells.size() != next_.cells.size();
  for (std::size_t i = 0; !text_gone && i < next_.cells.size(); ++i)
    text_gone = shown_.cells[i].text != 0 && next_.cells[i].text == 0;
  if (text_gone) drawer_->invalidate();
  const std::size_t before = out_.size();
  drawer_->draw(picture.pixels.data(), palette, out_);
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

bool TerminalExplorer::draw(Clock::time_point now) {
  const std::uint32_t period = player_.update(now);
  PlayerState state = player_.state(now);
  if (period == shown_period_ && state == shown_state_ && !stale_ && out_.empty()) return true;
  const PeriodPicture& picture = engine_.seek(period);
  shown_period_ = period;
  shown_state_ = state;
  stale_ = false;
  std::array<std::uint8_t, colour_entries * 3> palette{};
  convert_colour_table(picture.dac.data(), rgb_layout, palette.data());
  const Rgb border{palette[0], palette[1], palette[2]};
  if (drawer_) {
    next_ = CellGrid{cols_, rows_, std::vector<Cell>(static_cast<std::size_t>(cols_ * rows_), Cell{border, border})};
  } else {
    renderer_->render(picture.pixels.data(), palette.data(), next_);
    // The bottom line in the border's colour, under the bar when it shows.
    next_.cells.resize(static_cast<std::size_t>(cols_ * rows_), Cell{border, border});
    next_.rows = rows_;
  }
  state.period = picture.period;
  const OverlayLayout layout =
      layout_overlays(cell_player_view(cols_, rows_), overlay_content(state, picture.frame, PageRoles{}));
  draw_text_overlays(layout, state, next_);
  if (drawer_) {
    draw_over_graphics(picture, palette.data());
  } else {
    write_cells(shown_, next_, 0, 0, out_);
  }
  std::swap(shown_, next_);
  if (out_.empty()) return true;
  ++pictures_;
  bytes_ += out_.size();
  const bool written = tty_.write_all(out_);
  out_.clear();
  return written || TtySession::interrupt_signal() != 0;
}

int TerminalExplorer::run(InputDecoder& decoder, std::vector<TermEvent> events) {
  resize();
  script_due_ = Clock::now();
  for (;;) {
    Clock::time_point now = Clock::now();
    for (const TermEvent& e : events) handle(e, now);
    events.clear();
    if (interrupted_) return status_;
    if (const int signal = TtySession::interrupt_signal()) return 128 + signal;
    if (!take_requests(now)) return 0;
    run_script(now);
    if (player_.state(now).quit) return 0;
    if (TtySession::take_resized()) resize();
    if (!draw(now)) {
      std::fprintf(stderr, "retrace: the terminal went away\n");
      return 1;
    }
    now = Clock::now();
    Clock::time_point wake = std::min(player_.next_change(now), now + flag_check);
    if (script_ != nullptr && !script_->done()) wake = std::min(wake, script_due_);
    const auto spare = wake - Clock::now();
    if (!engine_.prepared() && spare > prepare_margin)
      engine_.prepare(std::min<Clock::duration>(prepare_slice, spare - prepare_margin));
    now = Clock::now();
    const int timeout_ms = static_cast<int>(std::max<std::int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(wake - now + std::chrono::microseconds(999)).count(), 0));
    if (!read_input(tty_, decoder, timeout_ms, events)) {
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
extern "C" [[gnu::visibility("hidden")]] int retrace_explore_in_terminal(const retrace::Options& options) {
  using namespace retrace;
  std::unique_ptr<Script> script;
  std::string error;
  if (!load_commands(options.commands_path, script, error)) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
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
  auto engine = std::make_unique<SeekEngine>(options.key_periods);
  Player player(engine->last_period(), options.has_start ? options.start_period : 0, options.has_start, options.look,
                Clock::now());
  TerminalExplorer explorer(tty, *engine, player, script.get(), std::move(drawer), cell);
  const int status = explorer.run(decoder, std::move(early));
  tty.close();
  if (status > 128) std::fprintf(stderr, "retrace: interrupted\n");
  if (script != nullptr)
    for (const std::string& e : script->errors()) std::fprintf(stderr, "retrace: %s\n", e.c_str());
  if (options.stats)
    std::fprintf(stderr, "terminal: explore mode, %llu pictures written, %llu bytes\n",
                 static_cast<unsigned long long>(explorer.pictures()),
                 static_cast<unsigned long long>(explorer.bytes()));
  return status;
}
