#include "run/interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace retrace {

namespace {

// Set by the handler and read by whichever thread runs the show or the
// session: an atomic, not a volatile sig_atomic_t, which would be a data
// race between threads. Lock-free, so the handler may store it.
std::atomic<int> interrupt_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<VgaDisplay*> interrupted_display{nullptr};
// Made once and kept: a handler may still run as a guard goes.
int wake_pipe[2] = {-1, -1};

extern "C" void on_interrupt(int signal) {
  interrupt_signal = signal;
  // request_stop only stores an atomic flag, write() is async-signal-safe.
  if (VgaDisplay* display = interrupted_display.load()) display->request_stop();
  if (wake_pipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &byte, 1);
    errno = saved;
  }
}

}  // namespace

InterruptGuard::InterruptGuard(VgaDisplay* display) {
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  char drain[16];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  interrupt_signal = 0;
  interrupted_display = display;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGHUP, &action, &old_hup_);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGHUP, &old_hup_, nullptr);
  interrupted_display = nullptr;
}

int InterruptGuard::signal() const { return interrupt_signal; }

int InterruptGuard::wake_fd() const { return wake_pipe[0]; }

const char* signal_name(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "signal";
}

}  // namespace retrace
