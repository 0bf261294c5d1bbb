// The window as a user meets it: build/retrace run against a private Xvfb
// server, ended by a scheduled key, by closing the window, by a signal and by
// the server going away; and run with no display at all.
#ifdef RETRACE_WINDOW
#include "tests/test_xvfb_support.h"

#include "window/sdl_window.h"

#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <SDL.h>
#include <SDL_syswm.h>

// Last: Xlib's macros would clash with names above.
#include <X11/Xproto.h>

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::Retrace;
using testing::XvfbWindow;
using testing::prompt_limit;
using testing::show_limit;

TEST(WindowPlay, WithoutADisplaySaysSoAndPointsToRender) {
  for (const char* display : {static_cast<const char*>(nullptr), ":999"}) {
    SCOPED_TRACE(display == nullptr ? "DISPLAY unset" : display);
    Retrace retrace({}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", nullptr}});
    ASSERT_TRUE(retrace.wait(prompt_limit));
    EXPECT_EQ(retrace.exit_status(), 1);
    EXPECT_FALSE(retrace.killed_by_signal());
    const std::string text = retrace.error_text();
    EXPECT_NE(text.find("--render"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("retrace: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
  }
}

TEST(WindowPlay, WithNoDisplayAtAllItsOwnLineIsAllThatIsPrinted) {
  // No SDL_VIDEODRIVER either: SDL tries its drivers as it would for a
  // user, and none of the libraries behind them may add words of their own
  // (the Wayland library would complain of the missing XDG_RUNTIME_DIR).
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--explore"}}) {
    SCOPED_TRACE(args.empty() ? "watching" : "exploring");
    Retrace retrace(args, {{"SDL_VIDEODRIVER", nullptr},
                           {"DISPLAY", nullptr},
                           {"WAYLAND_DISPLAY", nullptr},
                           {"WAYLAND_SOCKET", nullptr},
                           {"XDG_RUNTIME_DIR", nullptr}});
    ASSERT_TRUE(retrace.wait(prompt_limit));
    EXPECT_EQ(retrace.exit_status(), 1);
    EXPECT_EQ(retrace.error_text(),
              "retrace: no display for the window (no X11 or Wayland display answers); "
              "use --render FILE to play without one\n");
  }
}

TEST(WindowPlay, WaylandIsTriedOnlyWhereACompositorCouldBeReached) {
  struct Case {
    const char* socket;
    const char* display;
    const char* runtime_dir;
    bool reachable;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "/run/user/1000", true},            // wayland-0 there
      {nullptr, "wayland-1", "/run/user/1000", true},
      {nullptr, "wayland-1", nullptr, false},                // a name needs the runtime directory
      {nullptr, nullptr, "run/user/1000", false},            // which must be absolute
      {nullptr, nullptr, "", false},
      {nullptr, "/run/user/1000/wayland-0", nullptr, true},  // an absolute path needs none
      {"5", nullptr, nullptr, true},                         // a socket handed down
      {"", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    const auto shown = [](const char* value) { return value != nullptr ? value : "(unset)"; };
    SCOPED_TRACE(std::string("WAYLAND_SOCKET=") + shown(c.socket) + " WAYLAND_DISPLAY=" + shown(c.display) +
                 " XDG_RUNTIME_DIR=" + shown(c.runtime_dir));
    EXPECT_EQ(wayland_reachable(c.socket, c.display, c.runtime_dir), c.reachable);
  }
}

// A key scheduled during the boot sequence ends the show after the first
// timeline frame, 35 s in: the one wait for the boot in real time that the
// window's tests make, the two windows side by side.
TEST_F(XvfbWindow, AScheduledKeyEndsTheShowWithStatusZero) {
  const std::vector<std::vector<std::string>> runs = {
      {"--key-at", "10"},
      {"--fullscreen", "--key-at", "0"},
  };
  std::vector<std::unique_ptr<Retrace>> started;
  for (const auto& args : runs) started.push_back(std::make_unique<Retrace>(args, env()));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].front());
    ASSERT_TRUE(started[i]->wait(show_limit)) << "the show did not end";
    EXPECT_EQ(started[i]->exit_status(), 0) << started[i]->error_text();
  }
}

TEST_F(XvfbWindow, ClosingTheWindowEndsTheShowAtOnce) {
  // No key: without the close the show would play to its end. The close is
  // a key press too; during the boot sequence, which polls no keys, only the
  // stop request that comes with it ends the show at once.
  Retrace retrace({}, env());
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  ask_to_close(window);
  ASSERT_TRUE(retrace.wait(prompt_limit)) << "the window stayed";
  EXPECT_EQ(retrace.exit_status(), 0) << retrace.error_text();
}

TEST_F(XvfbWindow, OpensWithNoWaylandAroundAndSaysNothing) {
  // SDL left to choose its driver, with nothing of Wayland in the
  // environment: the window must still come up on X11, with not a word on
  // standard error from any library on the way.
  Retrace retrace({}, {{"SDL_VIDEODRIVER", nullptr},
                       {"DISPLAY", display_.c_str()},
                       {"WAYLAND_DISPLAY", nullptr},
                       {"WAYLAND_SOCKET", nullptr},
                       {"XDG_RUNTIME_DIR", nullptr}});
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  ask_to_close(window);
  ASSERT_TRUE(retrace.wait(prompt_limit)) << "the window stayed";
  EXPECT_EQ(retrace.exit_status(), 0);
  EXPECT_EQ(retrace.error_text(), "");
}

// Waits until thread `tid` of this process sleeps in poll(), as SDL's wait
// for events does; false if it does not within the limit.
bool sleeps_in_poll(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const auto until = testing::Clock::now() + prompt_limit;
  while (testing::Clock::now() < until) {
    std::ifstream in(path);
    long call = -1;
    if (in >> call) {
#ifdef SYS_poll
      if (call == SYS_poll) return true;
#endif
      if (call == SYS_ppoll) return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// What the handler before the window was given, in the child below.
std::vector<unsigned char> errors_passed_on;
extern "C" int record_x_error(Display*, XErrorEvent* error) {
  errors_passed_on.push_back(error->request_code);
  return 0;
}

TEST_F(XvfbWindow, AWakeThatArrivesAfterItsWindowIsGoneIsNoError) {
  // SDL wakes a thread that waits for events by sending an event to a
  // window, on a connection of its own. One that reaches the server after
  // the window was destroyed fails with BadWindow; the error is read when SDL
  // closes that connection, and Xlib's default handler would end the program
  // there with a report and status 1. The child makes both kinds of late
  // event on purpose and reports which errors reached its own handler.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    XSetErrorHandler(record_x_error);
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) _exit(2);
    const Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(x, gone);
    XSync(x, False);
    const auto send_to = [&](Display* from, Window to) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = to;
      event.xclient.format = 8;
      XSendEvent(from, to, False, NoEventMask, &event);
      XSync(from, False);
    };
    {
      SdlWindow window;
      std::string error;
      if (!window.open(false, error)) _exit(3);
      send_to(x, gone);     // read at once, while the window is up: dropped
      XMapWindow(x, gone);  // any other error: passed on
      XSync(x, False);

      // SDL's own wake, made late for certain: SDL sends it to the newest
      // window while this thread waits, but the server, held by another
      // connection, carries it out only after that window is destroyed.
      SDL_Window* newest = SDL_CreateWindow("late wake", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (newest == nullptr || SDL_GetWindowWMInfo(newest, &info) != SDL_TRUE) _exit(4);
      const Window target = info.info.x11.window;
      SDL_Event event;
      while (SDL_PollEvent(&event) == 1) {
      }
      const pid_t waiting = gettid();
      std::thread holder([&] {
        Display* h = XOpenDisplay(display_.c_str());
        if (h == nullptr) _exit(5);
        XGrabServer(h);
        XSync(h, False);
        // SDL sends its wake only to a thread that waits already.
        if (!sleeps_in_poll(waiting)) _exit(6);
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
        XDestroyWindow(h, target);
        XUngrabServer(h);
        XCloseDisplay(h);
      });
      SDL_WaitEventTimeout(&event, 3000);
      holder.join();
    }  // SDL stops here, and reads the late wake's error
    send_to(x, gone);  // the window closed: the handler before is back
    XCloseDisplay(x);
    [[maybe_unused]] auto n = write(report[1], errors_passed_on.data(), errors_passed_on.size());
    _exit(0);
  }
  close(report[1]);
  unsigned char codes[64];
  std::vector<int> passed_on;
  pollfd p{report[0], POLLIN, 0};
  while (poll(&p, 1, static_cast<int>(prompt_limit / 1ms)) == 1) {
    const ssize_t n = read(report[0], codes, sizeof codes);
    if (n <= 0) break;
    passed_on.insert(passed_on.end(), codes, codes + n);
  }
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // SDL's destroying the window it no longer has is an error of another
  // kind, passed on too.
  ASSERT_FALSE(passed_on.empty());
  EXPECT_EQ(passed_on.front(), X_MapWindow);
  EXPECT_EQ(std::count(passed_on.begin(), passed_on.end(), X_SendEvent), 1) << "only the one after the close";
  EXPECT_EQ(passed_on.back(), X_SendEvent);
}

TEST_F(XvfbWindow, AnInterruptClosesTheWindowAndExitsNonZero) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    Retrace retrace({}, env());
    ASSERT_NE(wait_for_window(retrace), 0u) << "no window appeared: " << retrace.error_text();
    retrace.signal(sig);
    ASSERT_TRUE(retrace.wait(prompt_limit)) << "the window stayed";
    EXPECT_FALSE(retrace.killed_by_signal()) << "the program should handle the signal itself";
    EXPECT_EQ(retrace.exit_status(), 128 + sig);
    EXPECT_NE(retrace.error_text().find("interrupted"), std::string::npos) << retrace.error_text();
  }
}

TEST_F(XvfbWindow, LosingTheDisplayEndsWithAMessageAndStatusOne) {
  Retrace retrace({}, env());
  ASSERT_NE(wait_for_window(retrace), 0u) << "no window appeared: " << retrace.error_text();
  stop_server();
  ASSERT_TRUE(retrace.wait(prompt_limit)) << "the program kept running without its display";
  EXPECT_FALSE(retrace.killed_by_signal());
  EXPECT_EQ(retrace.exit_status(), 1);
  EXPECT_NE(retrace.error_text().find("lost the display"), std::string::npos) << retrace.error_text();
}

}  // namespace
}  // namespace retrace
#endif
