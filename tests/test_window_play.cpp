// The window as a user meets it: build/retrace run against a private Xvfb
// server, ended by a scheduled key, by closing the window, by a signal and by
// the server going away; and run with no display at all.
#ifdef RETRACE_WINDOW
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_window.h"

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>

extern char** environ;

namespace retrace {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An environment change: a value, or nullptr to remove the variable.
using EnvChange = std::pair<std::string, const char*>;

std::vector<std::string> changed_environment(const std::vector<EnvChange>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const EnvChange& c : changes) replaced = replaced || entry.rfind(c.first + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const EnvChange& c : changes) {
    if (c.second != nullptr) env.push_back(c.first + "=" + c.second);
  }
  return env;
}

// In the sanitizer build the leak check would fail every run: SDL's D-Bus
// connection and the GL driver it loads leave a few blocks at exit in any SDL
// program, even one that only opens and closes a window. Those are not this
// program's to free, so the check is off for the window runs.
std::vector<EnvChange> with_sanitizer_options(std::vector<EnvChange> env, std::string& storage) {
  const char* old = std::getenv("ASAN_OPTIONS");
  storage = std::string(old != nullptr ? old : "") + (old != nullptr && *old != '\0' ? ":" : "") + "detect_leaks=0";
  env.emplace_back("ASAN_OPTIONS", storage.c_str());
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A running build/retrace with its standard error in a file.
class Retrace {
 public:
  Retrace(std::vector<std::string> args, const std::vector<EnvChange>& env) {
    char name[] = "/tmp/retrace-window-test-XXXXXX";
    const int err_fd = mkstemp(name);
    EXPECT_GE(err_fd, 0);
    err_path_ = name;
    args.insert(args.begin(), RETRACE_BINARY);
    std::string asan_options;
    std::vector<std::string> env_strings = changed_environment(with_sanitizer_options(env, asan_options));
    std::vector<char*> argv = c_strings(args), envp = c_strings(env_strings);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(err_fd, STDERR_FILENO);
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(err_fd);
  }
  ~Retrace() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(err_path_.c_str());
  }

  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    killed_by_signal_ = WIFSIGNALED(status);
    return false;
  }
  // Waits for the program to end; false if it was still running at the limit.
  bool wait(std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (running()) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  void signal(int sig) { kill(pid_, sig); }
  int exit_status() const { return exit_status_; }
  bool killed_by_signal() const { return killed_by_signal_; }
  std::string error_text() const {
    std::ifstream in(err_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t pid_ = -1;
  std::string err_path_;
  bool exited_ = false;
  bool killed_by_signal_ = false;
  int exit_status_ = -1;
};

// Generous limits: they catch a window that hangs, not a slow machine.
constexpr auto show_limit = 120s;  // the boot sequence alone plays for 35 s
constexpr auto prompt_limit = 20s;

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
  Retrace retrace({}, {{"SDL_VIDEODRIVER", nullptr},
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

// A private X server on a display number it picks itself.
class XvfbWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a test that dies
      close(fds[0]);
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number and a newline once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }
  void TearDown() override { stop_server(); }

  void stop_server() {
    if (xvfb_ <= 0) return;
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
    xvfb_ = -1;
  }

  std::vector<EnvChange> env() const { return {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display_.c_str()}}; }

  // Waits until the window named "retrace" is up; returns it, or 0.
  unsigned long wait_for_window(Retrace& retrace) {
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return 0;
    // A window may go away between listing and asking: not this test's fault.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    unsigned long found = 0;
    const auto until = Clock::now() + prompt_limit;
    while (found == 0 && retrace.running() && Clock::now() < until) {
      Window root_back, parent, *children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(x, DefaultRootWindow(x), &root_back, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
          char* name = nullptr;
          XWindowAttributes attributes;
          if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, "retrace") == 0 && XGetWindowAttributes(x, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
              found = children[i];
            XFree(name);
          }
        }
        if (children != nullptr) XFree(children);
      }
      if (found == 0) std::this_thread::sleep_for(20ms);
    }
    XCloseDisplay(x);
    return found;
  }

  // What a window manager sends when the user clicks the close button.
  void ask_to_close(unsigned long window) {
    Display* x = XOpenDisplay(display_.c_str());
    ASSERT_NE(x, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XCloseDisplay(x);
  }

  pid_t xvfb_ = -1;
  std::string display_;
};

TEST_F(XvfbWindow, AScheduledKeyEndsTheShowWithStatusZero) {
  const std::vector<std::vector<std::string>> runs = {
      {"--key-at", "10"},
      {"--fullscreen", "--key-at", "0"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    Retrace retrace(args, env());
    ASSERT_TRUE(retrace.wait(show_limit)) << "the show did not end";
    EXPECT_EQ(retrace.exit_status(), 0) << retrace.error_text();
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

// The mailbox between the show's thread and the window's.
TEST(FrameMailbox, HandsOverOnlyTheLatestImageOnce) {
  FrameMailbox mailbox;
  FrameMailbox::Pixels pixels{};
  FrameMailbox::Dac dac{};
  std::uint64_t seen = 0;
  EXPECT_FALSE(mailbox.take(pixels, dac, seen)) << "nothing posted yet";

  std::vector<std::uint8_t> screen(64000), table(dac_entries * 3);
  PeriodImage image;
  image.pixels = screen.data();
  image.dac = table.data();
  for (std::uint8_t value : {1, 2}) {  // two periods before the window looks
    screen[0] = value;
    screen[63999] = static_cast<std::uint8_t>(value + 10);
    table[767] = static_cast<std::uint8_t>(value + 20);
    mailbox.period_image(image);
  }
  screen[0] = 99;  // the show's screen moves on; the posted copy must not
  ASSERT_TRUE(mailbox.take(pixels, dac, seen));
  EXPECT_EQ(pixels[0], 2);
  EXPECT_EQ(pixels[63999], 12);
  EXPECT_EQ(dac[767], 22);
  EXPECT_FALSE(mailbox.take(pixels, dac, seen)) << "the same image twice";
}

}  // namespace
}  // namespace retrace
#endif
