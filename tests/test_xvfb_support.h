#pragma once
// What the tests of real windows share: build/retrace run as a process with
// its standard error in a file, and private Xvfb servers (of chosen sizes,
// several at once) on display numbers they pick themselves.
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace retrace::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An environment change: a value, or nullptr to remove the variable.
using EnvChange = std::pair<std::string, const char*>;

inline std::vector<std::string> changed_environment(const std::vector<EnvChange>& changes) {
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

// In the sanitizer build the leak check runs on the window too, with what is
// not this program's set aside by name: the system libraries' own leaks
// (tests/sanitizer/leak_suppressions.txt), and memory the GL driver still
// points to when SDL unloads it, the driver kept loaded to the end instead
// (tests/sanitizer/keep_libraries_loaded.cpp, preloaded; the sanitizer then
// allows a library before its own).
inline std::string joined_option(const char* variable, const std::string& more, char separator) {
  const char* old = std::getenv(variable);
  return old != nullptr && *old != '\0' ? std::string(old) + separator + more : more;
}

inline std::vector<EnvChange> with_sanitizer_options(std::vector<EnvChange> env) {
#ifdef RETRACE_KEEP_LIBRARIES_LOADED
  static const std::string asan = joined_option("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
  static const std::string lsan =
      joined_option("LSAN_OPTIONS", "suppressions=" RETRACE_LEAK_SUPPRESSIONS ":print_suppressions=0", ':');
  static const std::string preload = joined_option("LD_PRELOAD", RETRACE_KEEP_LIBRARIES_LOADED, ':');
  env.emplace_back("ASAN_OPTIONS", asan.c_str());
  env.emplace_back("LSAN_OPTIONS", lsan.c_str());
  env.emplace_back("LD_PRELOAD", preload.c_str());
#endif
  return env;
}

inline std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A running build/retrace with its standard error in a file.
class Retrace {
 public:
  Retrace(std::vector<std::string> args, const std::vector<EnvChange>& env, const std::string& cwd = "",
          const std::string& program = RETRACE_BINARY) {
    char name[] = "/tmp/retrace-window-test-XXXXXX";
    const int err_fd = mkstemp(name);
    EXPECT_GE(err_fd, 0);
    err_path_ = name;
    args.insert(args.begin(), program);
    std::vector<std::string> env_strings = changed_environment(with_sanitizer_options(env));
    std::vector<char*> argv = c_strings(args), envp = c_strings(env_strings);
    pid_ = fork();
    if (pid_ == 0) {
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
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

// Generous limits: they catch a window that hangs, not a slow machine. The
// sanitizer builds run the show several times slower (a jump to the end
// with no keyframes takes some 15 s under the thread sanitizer alone), so
// they wait longer.
#ifdef RETRACE_SLOW_BUILD
constexpr auto slow_build_factor = 4;
#else
constexpr auto slow_build_factor = 1;
#endif
constexpr auto show_limit = 120s * slow_build_factor;  // the boot sequence alone plays for 35 s
constexpr auto prompt_limit = 20s * slow_build_factor;

// Presses and releases each key in turn, as a keyboard would, with `window`
// focused (there is no window manager to give it focus). The keys are
// typed apart: SDL takes a release followed within 2 ms of the server's
// time by a press of the same key for the keyboard's auto-repeat, so two
// `.` in a row would be one held key. XSync has the server take each key
// before the pause, so a busy machine only lengthens it.
inline void press_keys(const std::string& display, unsigned long window, const std::vector<KeySym>& keys) {
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  XSetInputFocus(x, window, RevertToParent, CurrentTime);
  for (KeySym key : keys) {
    const KeyCode code = XKeysymToKeycode(x, key);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(20ms);
  }
  XCloseDisplay(x);
}

// A private X server on a display number it picks itself, gone with the
// object (or with the test process).
class Xvfb {
 public:
  // `extra` are further arguments, such as "-extension", "GLX".
  Xvfb(int w, int h, std::vector<std::string> extra = {}) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a test that dies
      close(fds[0]);
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      // -noreset: by default the server resets when its last client leaves,
      // and a client that connects during the reset is turned away; a test
      // that runs one window after another would find no server now and then.
      std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                       "-nolisten", "tcp", "-noreset"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv("/usr/bin/Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number and a newline once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A test with a private X server of 1024x768.
class XvfbWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    server_.emplace(1024, 768);
    ASSERT_TRUE(server_->running()) << "Xvfb did not start";
    display_ = server_->display();
  }
  void TearDown() override { stop_server(); }

  void stop_server() {
    if (server_) server_->stop();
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

  std::optional<Xvfb> server_;
  std::string display_;
};

}  // namespace retrace::testing
#endif
