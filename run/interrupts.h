#pragma once
// SIGINT, SIGTERM and SIGHUP while the show runs: for as long as a guard
// lives, they only set a flag, make wake_fd() readable (so that a loop
// waiting in poll() looks at once) and, when a display is given, ask it to
// stop the show; the previous handlers come back when the guard goes.
//
// On Windows the console's events do the same (interrupts_windows.cpp):
// Ctrl+C as SIGINT, Ctrl+Break as SIGBREAK, and the console closing, the
// user logging off or the system shutting down as SIGTERM. Windows ends a
// program whose console closes once its handler returns, so the handler
// waits, and the program ends on its own way out, its files cleaned up.

#ifndef _WIN32
#include <pthread.h>
#endif

#include <csignal>
#include <thread>
#include <utility>

#include "platform/vga_display.h"

namespace retrace {

class InterruptGuard {
 public:
  explicit InterruptGuard(VgaDisplay* display = nullptr);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // The signal that arrived, or 0.
  int signal() const;
  // Readable once a signal has arrived (-1 where no pipe could be made).
  int wake_fd() const;

 private:
#ifndef _WIN32
  struct sigaction old_int_ {}, old_term_ {}, old_hup_ {};
#endif
};

const char* signal_name(int signal);

// Starts a thread with SIGINT, SIGTERM and SIGHUP blocked, so that they
// always reach the main thread, which is the one that acts on them.
template <class F>
std::thread start_unsignalled(F&& body) {
#ifdef _WIN32
  // The console's events come on a thread of their own.
  return std::thread(std::forward<F>(body));
#else
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::thread thread(std::forward<F>(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
#endif
}

}  // namespace retrace
