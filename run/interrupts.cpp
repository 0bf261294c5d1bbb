/*
 * Records SIGINT and SIGTERM in one file-wide flag and passes them on through a file-wide display
 * pointer. Both are shared by all guards, so a second guard made while one lives would take them
 * over.
 */
#include "run/interrupts.h"

#include <atomic>

namespace retrace {

namespace {

volatile std::sig_atomic_t interrupt_signal = 0;
std::atomic<VgaDisplay*> interrupted_display{nullptr};

extern "C" void on_interrupt(int signal) {
  interrupt_signal = signal;
  // request_stop only stores an atomic flag: safe in a signal handler.
  if (VgaDisplay* display = interrupted_display.load()) display->request_stop();
}

}  // namespace

InterruptGuard::InterruptGuard(VgaDisplay* display) {
  // Cleared before the handlers go in, so that a signal arriving right after is not lost.
  interrupt_signal = 0;
  interrupted_display = display;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  interrupted_display = nullptr;
}

int InterruptGuard::signal() const { return interrupt_signal; }

const char* signal_name(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal"; }

}  // namespace retrace
