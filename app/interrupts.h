#pragma once
// SIGINT and SIGTERM while the show runs: for as long as a guard lives, they
// only set a flag (and, when a display is given, ask it to stop the show);
// the previous handlers come back when the guard goes.

#include <csignal>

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

 private:
  struct sigaction old_int_ {}, old_term_ {};
};

const char* signal_name(int signal);

}  // namespace retrace
