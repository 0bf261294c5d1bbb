#pragma once
// SIGINT, SIGTERM and SIGHUP while the show runs: for as long as a guard
// lives, they only set a flag, make wake_fd() readable (so that a loop
// waiting in poll() looks at once) and, when a display is given, ask it to
// stop the show; the previous handlers come back when the guard goes.

#include <pthread.h>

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
  struct sigaction old_int_ {}, old_term_ {}, old_hup_ {};
};

const char* signal_name(int signal);

// Starts a thread with SIGINT, SIGTERM and SIGHUP blocked, so that they
// always reach the main thread, which is the one that acts on them.
template <class F>
std::thread start_unsignalled(F&& body) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::thread thread(std::forward<F>(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

}  // namespace retrace
