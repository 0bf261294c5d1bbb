#pragma once
// The terminal taken over for a picture and given back exactly as it was:
// raw mode (no echo, no line editing, no signals from keys: Ctrl-C arrives as
// a byte), the alternate screen, the cursor hidden, mouse reporting when
// asked for. It is given back on every way out: close() (and the destructor)
// for the orderly ones, and a handler for the fatal signals (a crash) that
// writes the restoring sequence, puts the saved settings back and raises the
// signal again.
//
// SIGINT, SIGTERM and SIGHUP only set a flag here, and SIGWINCH another; each
// also makes wake_fd() readable, so that the caller's poll() returns at once.
// One session at a time: the handlers share its saved settings.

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

  // The interrupting signal that came (SIGINT, SIGTERM or SIGHUP), or 0.
  static int interrupt_signal();
  // True once after each SIGWINCH.
  static bool take_resized();

  // The terminal's size in cells and, where the kernel knows it, pixels.
  struct Size {
    int cols = 0, rows = 0, width_px = 0, height_px = 0;
  };
  Size size() const;

  // Writes all of `bytes`, waiting while the terminal takes them. Returns
  // false when the terminal is gone (the line hung up) or an interrupting
  // signal came before they were all written.
  bool write_all(std::string_view bytes);

 private:
  bool open_ = false;
  int in_fd_ = -1, out_fd_ = -1;
};

}  // namespace retrace
