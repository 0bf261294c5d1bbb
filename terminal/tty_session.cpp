#include "terminal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace retrace {

namespace {

// What the handlers need, set before they are installed: plain data, since
// a fatal signal may come at any moment. The handlers have C++ names of
// their own: a module's function named like one the program exports would
// be bound to the program's.
struct termios saved_settings {};
int saved_in_fd = -1;
// Where the session writes: the terminal opened again without blocking (its
// own open file description, so that the shell's stays as it was), so that
// no write waits where a signal could not end the wait. The terminal's own
// descriptor where it cannot be opened again.
int write_fd = -1;
bool owns_write_fd = false;
char restore_bytes[256];
std::size_t restore_length = 0;
// wake_pipe: any reason to look again (signals, resizes, wake()), emptied by
// the loop. stop_pipe: an interrupt or a stop only, for a write that waits on
// the terminal; emptied once a stop has been acted on, never after an
// interrupt (which ends the session).
int wake_pipe[2] = {-1, -1};
int stop_pipe[2] = {-1, -1};
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t redraw = 0;
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t continued = 0;

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int stop_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t interrupt_count = std::size(interrupt_signals), stop_count = std::size(stop_signals),
                      fatal_count = std::size(fatal_signals);
struct sigaction old_interrupt[interrupt_count], old_stop[stop_count], old_fatal[fatal_count];

// How long giving the terminal back (or taking it again) waits for a
// terminal that takes no bytes: a stalled link must not keep the program.
constexpr int handover_ms = 500;

// First ends any string sequence the terminal may be in the middle of (a
// picture whose rest the flush dropped), so that what follows is read as
// commands; then resets the colours, stops mouse reports, shows the cursor
// and leaves the alternate screen (which brings back the screen as it was).
constexpr std::string_view restore_lead = "\x1b\\";
constexpr std::string_view restore_tail =
    "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?25h\x1b[?1049l";
// The alternate screen and the cursor hidden; mouse reports (buttons, drags
// and moves, in the SGR form) when asked for.
constexpr std::string_view enter_bytes = "\x1b[?1049h\x1b[?25l";
constexpr std::string_view mouse_bytes = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";

long long now_ms() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes what the terminal takes of `bytes` within handover_ms. Only
// async-signal-safe calls: the crash handler uses it.
void write_bounded(const char* bytes, std::size_t length) {
  const long long deadline = now_ms() + handover_ms;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(write_fd, bytes + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long long left = deadline - now_ms();
      if (left <= 0) break;
      pollfd out{write_fd, POLLOUT, 0};
      ::poll(&out, 1, static_cast<int>(left));
    } else {
      break;  // the terminal is gone: nothing more to give back
    }
  }
}

// Drops what the terminal has not taken yet (pictures on the alternate
// screen, which is about to go), writes the restoring bytes and puts the
// saved settings back, now: waiting for the output to drain could be
// forever.
void write_restore() {
  tcflush(write_fd, TCOFLUSH);
  write_bounded(restore_bytes, restore_length);
  tcsetattr(saved_in_fd, TCSANOW, &saved_settings);
}

void poke(const int pipe_ends[2]) {
  if (pipe_ends[1] >= 0) {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(pipe_ends[1], &byte, 1);
    errno = saved_errno;
  }
}

void drain(const int pipe_ends[2]) {
  char bytes[64];
  while (::read(pipe_ends[0], bytes, sizeof bytes) > 0) {
  }
}

void on_terminal_interrupt(int signal) {
  interrupted = signal;
  poke(wake_pipe);
  poke(stop_pipe);
}

void on_terminal_stop_signal(int signal) {
  if (signal == SIGTSTP) {
    stop_asked = 1;
    poke(stop_pipe);
  } else if (signal == SIGCONT) {
    continued = 1;
  } else {
    resized = 1;
  }
  poke(wake_pipe);
}

void on_terminal_crash(int signal) {
  // Only async-signal-safe calls: write, poll, tcflush, tcsetattr, then the
  // default action. The handler was installed with SA_RESETHAND, so raising
  // it again now ends the process as the signal would have.
  write_restore();
  std::raise(signal);
}

void set_restore(std::string_view extra) {
  std::string bytes(restore_lead);
  bytes += extra;
  bytes += restore_tail;
  restore_length = std::min(bytes.size(), sizeof restore_bytes);
  std::memcpy(restore_bytes, bytes.data(), restore_length);
}

// Stops the program by the signal's default action and comes back once it
// is continued. `group`: the whole process group, as the terminal's own
// Ctrl+Z would (a shell script around the program stops with it).
void stop_here(bool group) {
  struct sigaction default_action {}, ours {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  if (group)
    ::kill(0, SIGTSTP);
  else
    std::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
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
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int* ends : {wake_pipe, stop_pipe}) {
      for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0) ::close(ends[i]);
      ends[0] = ends[1] = -1;
    }
    return false;
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", out_fd);
  write_fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  owns_write_fd = write_fd >= 0;
  if (!owns_write_fd) write_fd = out_fd;
  in_fd_ = saved_in_fd = in_fd;
  out_fd_ = out_fd;
  mouse_ = mouse;
  set_restore({});
  interrupted = 0;
  resized = 0;
  redraw = 0;
  stop_asked = 0;
  continued = 0;

  // The handlers first, so that from the first changed setting on every way
  // out restores it. No SA_RESTART: a wait on the terminal returns, so that
  // a signal is acted on.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_terminal_interrupt;
  for (std::size_t i = 0; i < interrupt_count; ++i) sigaction(interrupt_signals[i], &action, &old_interrupt[i]);
  action.sa_handler = on_terminal_stop_signal;
  for (std::size_t i = 0; i < stop_count; ++i) sigaction(stop_signals[i], &action, &old_stop[i]);
  action.sa_handler = on_terminal_crash;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < fatal_count; ++i) sigaction(fatal_signals[i], &action, &old_fatal[i]);

  open_ = true;
  take();
  return true;
}

void TtySession::take() {
  struct termios raw = saved_settings;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd_, TCSANOW, &raw);
  std::string enter(enter_bytes);
  if (mouse_) enter += mouse_bytes;
  write_bounded(enter.data(), enter.size());
  taken_ = true;
}

void TtySession::set_extra_restore(std::string_view bytes) { set_restore(bytes); }

void TtySession::close() {
  if (!open_) return;
  open_ = false;
  if (taken_) write_restore();
  taken_ = false;
  for (std::size_t i = 0; i < fatal_count; ++i) sigaction(fatal_signals[i], &old_fatal[i], nullptr);
  for (std::size_t i = 0; i < stop_count; ++i) sigaction(stop_signals[i], &old_stop[i], nullptr);
  for (std::size_t i = 0; i < interrupt_count; ++i) sigaction(interrupt_signals[i], &old_interrupt[i], nullptr);
  for (int* ends : {wake_pipe, stop_pipe}) {
    ::close(ends[0]);
    ::close(ends[1]);
    ends[0] = ends[1] = -1;
  }
  if (owns_write_fd) ::close(write_fd);
  write_fd = -1;
  owns_write_fd = false;
}

int TtySession::wake_fd() const { return wake_pipe[0]; }

void TtySession::wake() { poke(wake_pipe); }

void TtySession::drain_wake() { drain(wake_pipe); }

void TtySession::keep_signals_off_this_thread() {
  sigset_t block;
  sigemptyset(&block);
  for (int s : interrupt_signals) sigaddset(&block, s);
  for (int s : stop_signals) sigaddset(&block, s);
  pthread_sigmask(SIG_BLOCK, &block, nullptr);
}

int TtySession::interrupt_signal() { return interrupted; }

bool TtySession::take_resized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TtySession::take_redraw() {
  if (!redraw) return false;
  redraw = 0;
  return true;
}

void TtySession::suspend() {
  if (open_) stop_and_take_again(true);
}

void TtySession::handle_stops() {
  if (!open_) return;
  if (stop_asked) {
    stop_and_take_again(false);  // a SIGTSTP sent to this program: it alone stops
  } else if (continued) {
    // Stopped without a word (SIGSTOP): the shell may have put its own
    // settings back meanwhile; the terminal is taken again as at the start.
    continued = 0;
    take();
    redraw_after_stop();
  }
}

void TtySession::stop_and_take_again(bool group) {
  write_restore();
  taken_ = false;
  stop_here(group);
  stop_asked = 0;
  continued = 0;
  drain(stop_pipe);
  if (interrupted) return;  // ended while stopped: the terminal stays given back
  // The settings as the shell hands the terminal back are what goes back at
  // the end.
  tcgetattr(in_fd_, &saved_settings);
  take();
  redraw_after_stop();
}

void TtySession::redraw_after_stop() {
  // A program stopped in the background hears of no change of size: the
  // size is read again, and the screen drawn again whole.
  resized = 1;
  redraw = 1;
  poke(wake_pipe);
}

TtySession::Size TtySession::size() const {
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

bool TtySession::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (interrupted) return false;
    if (stop_asked) {
      handle_stops();
      return interrupted == 0;  // the rest is moot: everything is drawn again
    }
    const ssize_t n = ::write(write_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The terminal takes no more for now: wait for it, or for a signal.
      pollfd fds[2] = {{write_fd, POLLOUT, 0}, {stop_pipe[0], POLLIN, 0}};
      ::poll(fds, 2, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace retrace
