#pragma once
// Explore mode's session: everything around the player that every front end
// would otherwise write again. It owns the player, the seek engine (with the
// keyframes it was started from and its run-ahead), the command sources
// (command files, standard input, the IPC socket's clients, the page's
// scripts) with their timing, the requests only a front end can carry out,
// the errors, the exit status and the figures --stats reports. The window,
// the terminal, the headless reader and the page are front ends of it: they
// translate their input into its calls and present what it hands them.
//
// Like the player it knows no backend, no threads, no files and no clock of
// its own: time is passed in, and every call back into the front end
// (SessionFrontEnd) is made on the thread that called the session. A front end:
//   - hands in its input with the time it came: keys, the mouse, the view,
//     page controls, and the bytes of its command sources;
//   - calls run(now) when an input came or next_wake() is reached: run
//     carries out the lines that are due, each from the moment it was due
//     (so `wait` times from when the wait was due, not from when the session
//     got to it), with their requests, then makes the due period's picture
//     and presents it when it or what is over it changed, never otherwise;
//   - in the time to spare before next_wake(), calls prepare(slice) while
//     prepared() is false: the run-ahead is work handed out in slices, and
//     whoever has a thread runs them;
//   - ends when done(), with exit_status().
//
// Command sources come in two kinds. A script (a command file, standard
// input, a FIFO, the page's command file) reports a bad line as
// "NAME:LINE: what" the moment it is read and makes the exit status 1; its
// `status` answers go to the front end's answer(). A client (one connection
// of the IPC socket) gets one JSON line for every line it sends:
// {"ok":true}, {"ok":false,"error":"..."}, or for `status` the state.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/player.h"
#include "runtime/seek_engine.h"
#include "session/command_source.h"
#include "session/session_stats.h"

namespace retrace {

// One picture handed to the front end, with what is shown over it.
struct Presentation {
  using Clock = std::chrono::steady_clock;

  const PeriodPicture* picture = nullptr;  // the exact picture of state.period
  const PeriodPages* pages = nullptr;      // the pages when it was taken, while the inspector shows them
  PlayerState state;                       // what is over the picture; state.period is the picture's
  bool new_picture = true;                 // false: the picture shown already, only what is over it changed
  // Where the picture stands on the timeline a display times its refreshes
  // to (pacing/presentation_policy.h): when it came due, whether by the play
  // clock (false: a seek, a step, a pause or the opening), and how many
  // pictures come due a second while playing (0: paused).
  Clock::time_point due{};
  bool by_clock = false;
  double rate = 0;
};

// What a save came to. `pending`: the front end reports it later
// (ExploreSession::saved / not_saved), as the page does once its download
// has been made.
struct SaveOutcome {
  enum class Kind : std::uint8_t { saved, not_saved, pending } kind = Kind::not_saved;
  std::string text;  // saved: the file's name; not_saved: why
};

// What a front end does for the session; every call comes on the thread that
// called the session.
class SessionFrontEnd {
 public:
  virtual ~SessionFrontEnd() = default;
  // A picture to show, or only what is over it when that changed.
  virtual void present(const Presentation& presentation) = 0;
  // Saves `picture` as the PNG --screenshot writes: to `file`, refusing to
  // replace one that exists unless `replace`, or with an empty `file` to a
  // new retrace-NNNN.png.
  virtual SaveOutcome save(const PeriodPicture& picture, const std::string& file, bool replace) = 0;
  // Fullscreen on or off; the outcome comes back through fullscreen_changed,
  // at once or later. A front end without fullscreen says so in its limits.
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_look(Look look) = 0;
  // A line for the user, as it happens: a bad line of a script or why a
  // picture was not saved (`error`), a saved picture. Native front ends
  // write it to standard error after "retrace: ".
  virtual void report(const std::string& line, bool error) = 0;
  // The answer to a line of `source`: a client's JSON line, or a script's
  // `status` (standard output, natively).
  virtual void answer(SourceId source, const std::string& line) = 0;
  // A signal that has arrived (0: none): looked at between two lines, so that
  // it ends the session at once whatever a script is doing.
  virtual int pending_signal() { return 0; }
};

struct SessionSettings {
  using Clock = std::chrono::steady_clock;

  std::uint32_t start = 0;  // the period it opens at (clamped to the run's last)
  bool paused = false;      // opened paused there, else playing
  Look look = Look::sharp;
  bool fullscreen = false;  // the front end opened fullscreen
  PlayerLimits limits;      // what the front end cannot do
  bool quits = true;        // false: `quit` leaves the session running (the page has nothing to quit)
  // Headless: no pictures are made to be shown (only those saved), and the
  // run ends once every script source has ended and run.
  bool headless = false;
  std::size_t keyframes = 0;  // keyframes the engine was started from, for --stats
  // The real clock, for the figures --stats reports only (how long a seek
  // took); the session's time is always the `now` it is given.
  Clock::time_point (*clock)() = &Clock::now;
};

class ExploreSession {
 public:
  using Clock = std::chrono::steady_clock;

  ExploreSession(std::unique_ptr<SeekEngine> engine, const SessionSettings& settings, SessionFrontEnd& front_end,
                 Clock::time_point now);
  ~ExploreSession();
  ExploreSession(const ExploreSession&) = delete;
  ExploreSession& operator=(const ExploreSession&) = delete;

  // ---- input, each with the time it came
  void set_view(const PlayerView& view);
  bool press(const KeyInput& key, Clock::time_point now);  // false: not bound
  void mouse_move(int x, int y, Clock::time_point now);
  void mouse_down(int x, int y, Clock::time_point now);
  void mouse_up(int x, int y, Clock::time_point now);
  bool wheel(int notches, bool ctrl_or_meta, Clock::time_point now);
  void mouse_left(Clock::time_point now);
  // A page control's command line, run at once; false for a bad one (its
  // error is the player's message).
  bool execute(std::string_view line, Clock::time_point now);
  void fullscreen_changed(bool on);
  // The outcome of a save the front end answered `pending`.
  void saved(const std::string& name, Clock::time_point now);
  void not_saved(const std::string& reason, Clock::time_point now);
  // Ends the session as a signal does: status 128 + signal.
  void interrupt(int signal);

  // ---- command sources (ids are the caller's, each used once, not UINT32_MAX)
  void open_source(SourceId id, std::string name, SourceKind kind, Clock::time_point now);
  // Any bytes of the source, as they come; lines are cut here.
  void feed(SourceId id, std::string_view bytes, Clock::time_point now);
  // No more bytes: a last line without its newline runs too.
  void end_source(SourceId id, Clock::time_point now);

  // ---- running
  void run(Clock::time_point now);
  // When run() next has something to do without any input (the far future
  // when nothing is pending).
  Clock::time_point next_wake(Clock::time_point now) const;
  // When the next line of any source is due (the far future when none is
  // waiting): the headless reader moves its clock there.
  Clock::time_point next_line_due() const;
  bool prepare(Clock::duration budget);
  bool prepared() const;
  // Whether a script was opened and every script has ended and run all its
  // lines, their saves made.
  bool scripts_over() const;

  bool done() const { return done_; }
  int exit_status() const { return status_; }
  // Ends the session and hands its engine back, with the states it has kept
  // (for whoever runs many sessions of one run, as the fuzzer does).
  std::unique_ptr<SeekEngine> give_back_engine();

  // ---- what front ends read
  const Player& player() const { return player_; }
  const SeekEngine& engine() const { return *engine_; }
  // The state as the status command answers it: one line of JSON.
  std::string status_json(Clock::time_point now) const;
  // --stats: the session's figures, one line each.
  std::vector<std::string> stats_lines() const;
  const SessionStats& stats() const { return stats_; }

 private:
  struct Source;
  Clock::time_point at_least_last(Clock::time_point now);
  Source* ready_source(Clock::time_point now);
  void run_line(Source& source);
  // `source`: the source whose line asked, or null for an input.
  bool carry_out_requests(Source* source, Clock::time_point now, std::string& error);
  void save_outcome(bool saved, const std::string& text, Clock::time_point now);
  void show(Clock::time_point now);
  void moved(Clock::time_point now);
  void finish(int status);


  std::unique_ptr<SeekEngine> engine_;
  SessionSettings settings_;
  SessionFrontEnd& front_;
  Player player_;
  // Few at a time (a command file, a handful of clients): searched in order.
  std::vector<std::unique_ptr<Source>> sources_;
  Source* find(SourceId id);
  std::uint64_t next_order_ = 0;  // lines run in the order they came, among those due
  // Saves the front end answered `pending`, oldest first; the source that
  // asked for one runs its next line once it has its outcome.
  struct PendingSave {
    std::uint32_t period = 0;
    SourceId source = 0;
    bool from_source = false;
  };
  std::vector<PendingSave> pending_saves_;
  bool had_script_ = false;
  Clock::time_point last_{};      // the latest time handed to the player

  // What was presented last.
  bool presented_ = false;
  std::uint32_t presented_period_ = 0;
  bool presented_pages_ = false;
  PlayerState presented_state_;
  Clock::time_point came_due_{};  // when the period being shown came due while playing

  // Timing an input that moved in the show until its picture is made.
  bool asked_ = false;
  std::uint32_t asked_period_ = 0;
  Clock::time_point asked_at_{};

  SessionStats stats_;
  bool done_ = false;
  int status_ = 0;
};

}  // namespace retrace
