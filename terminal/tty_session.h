#pragma once
// The terminal taken over for a picture and given back exactly as it was:
// raw mode (no echo, no line editing, no signals from keys: Ctrl-C arrives as
// a byte), the alternate screen, the cursor hidden, mouse reporting when
// asked for. It is given back on every way out: close() (and the destructor)
// for the orderly ones, and a handler for the fatal signals (a crash) that
// writes the restoring sequence, puts the saved settings back and raises the
// signal again. Giving back never waits long on a terminal that has stopped
// reading (a stalled link): what it has not taken of the pictures is dropped,
// the restoring bytes get a bounded time to go, and the settings go back
// whatever became of them.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT only set a flag here, and SIGWINCH
// another; each also makes wake_fd() readable, so that the caller's poll()
// returns at once, and an interrupting one ends a write_all() that waits on
// the terminal. SIGTSTP (and Ctrl+Z, which read_input() hands to suspend())
// gives the terminal back and stops the program; when it is continued (fg,
// SIGCONT) the terminal is taken again and take_redraw() says that everything
// must be drawn again. One session at a time: the handlers share its saved
// settings.

#include <termios.h>

#include <string>
#include <string_view>

namespace retrace {

class TtySession {
 public:
  TtySession() = default;
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;
  ~TtySession() { close(); }

  // Takes over the terminal on `in_fd` and `out_fd`. Returns false with
  // `error` set (and changes nothing) when either is not a terminal.
  bool open(int in_fd, int out_fd, bool mouse, std::string& error);
  // Gives the terminal back; safe to call again.
  void close();
  bool is_open() const { return open_; }

  // Added to what close() writes before leaving the alternate screen (the
  // kitty protocol's pictures are deleted so).
  void set_extra_restore(std::string_view bytes);

  int in_fd() const { return in_fd_; }
  // Readable after any of the signals above, or wake().
  int wake_fd() const;
  // Any thread: makes wake_fd() readable.
  static void wake();
  // Empties wake_fd().
  void drain_wake();
  // Blocks the session's signals in the calling thread (a thread of the
  // program's own, such as the show's), so that they are acted on by the
  // thread that owns the session.
  static void keep_signals_off_this_thread();

  // The interrupting signal that came (SIGINT, SIGTERM, SIGHUP or SIGQUIT),
  // or 0.
  static int interrupt_signal();
  // True once after each SIGWINCH, and after the terminal was taken again
  // (a program stopped in the background hears of no change of size).
  static bool take_resized();
  // True once after the terminal was taken again after a stop: what the
  // screen showed is gone, everything must be drawn again.
  static bool take_redraw();

  // Gives the terminal back and stops the program as Ctrl+Z would, the
  // whole process group; takes the terminal again once continued.
  void suspend();
  // Acts on a SIGTSTP or SIGCONT that came: suspends, or takes the
  // terminal again after a stop it did not see coming (SIGSTOP). Called
  // wherever the session waits (read_input, write_all).
  void handle_stops();

  // The terminal's size in cells and, where the kernel knows it, pixels.
  struct Size {
    int cols = 0, rows = 0, width_px = 0, height_px = 0;
  };
  Size size() const;

  // Writes all of `bytes`, waiting while the terminal takes them. Returns
  // false when the terminal is gone (the line hung up) or an interrupting
  // signal came before they were all written. A stop in between drops the
  // rest of them and returns true: everything is drawn again after it.
  bool write_all(std::string_view bytes);

 private:
  void take();
  void stop_and_take_again(bool group);
  static void redraw_after_stop();

  bool open_ = false, taken_ = false;
  bool mouse_ = false;
  int in_fd_ = -1, out_fd_ = -1;
};

}  // namespace retrace
