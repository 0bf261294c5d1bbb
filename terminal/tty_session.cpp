#include "terminal/tty_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace retrace {

namespace {

// What the handlers need, set before they are installed: plain data, since
// a fatal signal may come at any moment. The handlers have C++ names of
// their own: the program exports its symbols to the modules, and a module's
// function named like one of the program's would be bound to the program's.
struct termios saved_settings {};
int saved_in_fd = -1, saved_out_fd = -1;
char restore_bytes[256];
std::size_t restore_length = 0;
int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t resized = 0;

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction old_interrupt[3], old_fatal[5], old_winch;

// Reset the colours, stop mouse reports, show the cursor, leave the
// alternate screen (which brings back the screen as it was).
constexpr std::string_view restore_tail =
    "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?25h\x1b[?1049l";

void write_restore() {
  std::size_t done = 0;
  while (done < restore_length) {
    const ssize_t n = ::write(saved_out_fd, restore_bytes + done, restore_length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal is gone: nothing more to give back
    }
  }
  tcsetattr(saved_in_fd, TCSADRAIN, &saved_settings);
}

void poke_wake() {
  if (wake_pipe[1] >= 0) {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
  }
}

void on_terminal_interrupt(int signal) {
  interrupted = signal;
  poke_wake();
}

void on_terminal_resize(int) {
  resized = 1;
  poke_wake();
}

void on_terminal_crash(int signal) {
  // Only async-signal-safe calls: write, tcsetattr, then the default action.
  // The handler was installed with SA_RESETHAND, so raising it again now
  // ends the process as the signal would have.
  write_restore();
  std::raise(signal);
}

void set_restore(std::string_view extra) {
  std::string bytes(extra);
  bytes += restore_tail;
  restore_length = std::min(bytes.size(), sizeof restore_bytes);
  std::memcpy(restore_bytes, bytes.data(), restore_length);
}

}  // namespace

bool TtySession::open(int in_fd, int out_fd, bool mouse, std::string& error) {
  if (open_) return true;
  if (!isatty(out_fd)) {
    error = "standard output is not a terminal";
    return false;
  }
  if (!isatty(in_fd)) {
    error = "standard input is not a terminal";
    return false;
  }
  if (tcgetattr(in_fd, &saved_settings) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  in_fd_ = saved_in_fd = in_fd;
  out_fd_ = saved_out_fd = out_fd;
  set_restore({});
  interrupted = 0;
  resized = 0;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }

  // The handlers first, so that from the first changed setting on every way
  // out restores it. No SA_RESTART: a write blocked on a stalled terminal
  // returns, so that a signal is acted on.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_terminal_interrupt;
  for (std::size_t i = 0; i < 3; ++i) sigaction(interrupt_signals[i], &action, &old_interrupt[i]);
  action.sa_handler = on_terminal_resize;
  sigaction(SIGWINCH, &action, &old_winch);
  action.sa_handler = on_terminal_crash;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < 5; ++i) sigaction(fatal_signals[i], &action, &old_fatal[i]);

  struct termios raw = saved_settings;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd, TCSADRAIN, &raw);
  open_ = true;
  // The alternate screen, the cursor hidden, and mouse reports (buttons,
  // drags and moves, in the SGR form) when asked for.
  std::string enter = "\x1b[?1049h\x1b[?25l";
  if (mouse) enter += "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
  write_all(enter);
  return true;
}

void TtySession::set_extra_restore(std::string_view bytes) { set_restore(bytes); }

void TtySession::close() {
  if (!open_) return;
  open_ = false;
  write_restore();
  for (std::size_t i = 0; i < 5; ++i) sigaction(fatal_signals[i], &old_fatal[i], nullptr);
  for (std::size_t i = 0; i < 3; ++i) sigaction(interrupt_signals[i], &old_interrupt[i], nullptr);
  sigaction(SIGWINCH, &old_winch, nullptr);
  ::close(wake_pipe[0]);
  ::close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
}

int TtySession::wake_fd() const { return wake_pipe[0]; }

void TtySession::wake() { poke_wake(); }

void TtySession::drain_wake() {
  char bytes[64];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

int TtySession::interrupt_signal() { return interrupted; }

bool TtySession::take_resized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

TtySession::Size TtySession::size() const {
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

bool TtySession::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      if (interrupted) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace retrace
