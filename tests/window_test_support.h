#pragma once
// What the tests of the window's pictures share: a private Xvfb server of a
// chosen size, build/retrace run against it, screenshots of its window, and
// the show's own pictures of the boot sequence to hold them against.
#ifdef RETRACE_WINDOW
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/colours.h"
#include "platform/headless.h"
#include "runtime/show.h"

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace retrace::window_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An RGB picture, rows from the top.
struct Image {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;  // w * h * 3
  const std::uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3; }
};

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
      std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                       "-nolisten", "tcp"};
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
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// build/retrace with `args` on `display`, its standard error in a file.
class Retrace {
 public:
  Retrace(const std::string& display, std::vector<std::string> args) {
    char name[] = "/tmp/retrace-looks-test-XXXXXX";
    const int err_fd = mkstemp(name);
    err_path_ = name;
    args.insert(args.begin(), RETRACE_BINARY);
    // The leak check would fail every run: the GL driver and SDL's D-Bus
    // connection leave blocks at exit in any SDL program.
    const char* old = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
          entry.rfind("ASAN_OPTIONS=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back(std::string("ASAN_OPTIONS=") + (old != nullptr && *old != '\0' ? std::string(old) + ":" : "") +
                  "detect_leaks=0");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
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
  Retrace(const Retrace&) = delete;
  Retrace& operator=(const Retrace&) = delete;

  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  // Asks it to stop as a user's Ctrl-C would, and waits.
  void interrupt() {
    if (!running()) return;
    kill(pid_, SIGINT);
    const auto until = Clock::now() + 20s;
    while (running() && Clock::now() < until) std::this_thread::sleep_for(10ms);
  }
  int exit_status() const { return exit_status_; }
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
  int exit_status_ = -1;
};

// An open connection to a display, closed with the object.
class XConnection {
 public:
  explicit XConnection(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    // A window may go away between listing and asking: not the test's fault.
    if (x_ != nullptr) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XConnection() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // The viewable top-level window named `name`, or 0.
  unsigned long find_window(const char* name) {
    if (x_ == nullptr) return 0;
    unsigned long found = 0;
    Window root_back, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root_back, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(x_, children[i], &title) != 0 && title != nullptr) {
          if (std::strcmp(title, name) == 0 && XGetWindowAttributes(x_, children[i], &attributes) != 0 &&
              attributes.map_state == IsViewable)
            found = children[i];
          XFree(title);
        }
      }
      if (children != nullptr) XFree(children);
    }
    return found;
  }

  // The window's contents as the server holds them.
  Image grab(unsigned long window) {
    Image image;
    XWindowAttributes a;
    if (x_ == nullptr || XGetWindowAttributes(x_, window, &a) == 0) return image;
    XImage* x = XGetImage(x_, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
    if (x == nullptr) return image;
    image.w = a.width;
    image.h = a.height;
    image.rgb.resize(static_cast<std::size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y) {
      for (int col = 0; col < a.width; ++col) {
        const unsigned long p = XGetPixel(x, col, y);
        std::uint8_t* out = image.rgb.data() + (static_cast<std::size_t>(y) * a.width + col) * 3;
        out[0] = static_cast<std::uint8_t>((p & x->red_mask) >> __builtin_ctzl(x->red_mask));
        out[1] = static_cast<std::uint8_t>((p & x->green_mask) >> __builtin_ctzl(x->green_mask));
        out[2] = static_cast<std::uint8_t>((p & x->blue_mask) >> __builtin_ctzl(x->blue_mask));
      }
    }
    XDestroyImage(x);
    return image;
  }

  bool connected() const { return x_ != nullptr; }

 private:
  Display* x_;
};

// Waits until `retrace` shows its window; 0 if it does not within 20 s.
inline unsigned long wait_for_window(XConnection& x, Retrace& retrace) {
  const auto until = Clock::now() + 20s;
  while (retrace.running() && Clock::now() < until) {
    if (const unsigned long w = x.find_window("retrace"); w != 0) return w;
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

// The show's pictures of the periods up to `last` from a headless run, kept
// once for each stretch of periods that show the same picture.
class ShowPictures : public PeriodSink {
 public:
  explicit ShowPictures(std::uint32_t last) : last_(last) {
    HeadlessDisplay display(this);
    display_ = &display;
    auto show = std::make_unique<Show>(display);
    start_up(*show);
    display_ = nullptr;
  }
  void period_image(const PeriodImage& image) override {
    if (image.period > last_) {
      display_->request_stop();
      return;
    }
    Stretch next;
    next.first = next.last = image.period;
    next.pixels.assign(image.pixels, image.pixels + 64000);
    convert_colour_table(image.dac, rgb_layout, next.colours.data());
    if (!stretches_.empty() && stretches_.back().pixels == next.pixels && stretches_.back().colours == next.colours) {
      stretches_.back().last = image.period;
      return;
    }
    stretches_.push_back(std::move(next));
  }

  struct Stretch {
    std::uint32_t first = 0, last = 0;  // the periods that show it
    std::vector<std::uint8_t> pixels;   // 64,000 palette indices
    std::array<std::uint8_t, colour_entries * 3> colours{};  // red, green, blue
    const std::uint8_t* rgb(int x, int y) const { return colours.data() + pixels[y * 320 + x] * 3; }
    Image image() const {
      Image out;
      out.w = 320;
      out.h = 200;
      out.rgb.resize(64000 * 3);
      for (int i = 0; i < 64000; ++i) std::memcpy(&out.rgb[i * 3], colours.data() + pixels[i] * 3, 3);
      return out;
    }
  };
  const std::vector<Stretch>& stretches() const { return stretches_; }
  const Stretch* showing(std::uint32_t period) const {
    for (const Stretch& s : stretches_)
      if (s.first <= period && period <= s.last) return &s;
    return nullptr;
  }

 private:
  std::uint32_t last_;
  VgaDisplay* display_ = nullptr;
  std::vector<Stretch> stretches_;
};

}  // namespace retrace::window_test
#endif
