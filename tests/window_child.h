#pragma once
// An SdlWindow in a child process on a private Xvfb, SDL and the GL driver
// living and dying there, while the test's own process takes screenshots of
// it: `open(window, mailbox)` makes the window (false: it could not), then
// for each of `steps` steps the child runs `step(window, mailbox, i)`, which
// returns what it tells the parent (a plain struct), and waits while the
// parent runs `shoot(i, report)`.
#ifdef RETRACE_WINDOW

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "tests/window_test_support.h"
#include "window/sdl_window.h"

namespace retrace::window_test {

template <class Report, class Open, class Step, class Shoot>
void in_window_child(const Xvfb& server, int steps, Open&& open, Step&& step, Shoot&& shoot) {
  static_assert(std::is_trivially_copyable_v<Report>, "the report crosses a pipe as bytes");
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  std::fflush(stdout);  // or the child would print what the parent has not yet
  const pid_t child = fork();
  if (child == 0) {
    close(to_child[1]);
    close(to_parent[0]);
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    PictureMailbox mailbox;
    SdlWindow window;
    if (!open(window, mailbox)) _exit(2);
    for (int i = 0; i < steps; ++i) {
      const Report report = step(window, mailbox, i);
      char go = 0;
      [[maybe_unused]] auto n = write(to_parent[1], &report, sizeof report);
      n = read(to_child[0], &go, 1);  // the parent has its screenshot
    }
    _exit(0);  // without SDL's and the driver's exit work, which the parent does not need
  }
  close(to_child[0]);
  close(to_parent[1]);
  pollfd p{to_parent[0], POLLIN, 0};
  for (int i = 0; i < steps; ++i) {
    Report report;
    ASSERT_EQ(poll(&p, 1, 30000), 1) << "the window did not draw";
    ASSERT_EQ(read(to_parent[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    shoot(i, report);
    char go = 1;
    ASSERT_EQ(write(to_child[1], &go, 1), 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(to_child[1]);
  close(to_parent[0]);
}

// How the window draws, as a step reports it.
struct DrawerReport {
  char drawer[240] = {};
  explicit DrawerReport(const SdlWindow& window) { std::snprintf(drawer, sizeof drawer, "%s", window.drawer().c_str()); }
  DrawerReport() = default;
};

}  // namespace retrace::window_test

#endif
