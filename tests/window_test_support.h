#pragma once
// What the tests of the window's pictures add to tests/test_xvfb_support.h:
// screenshots of the window, and the show's own pictures of the boot sequence
// to hold them against.
#ifdef RETRACE_WINDOW
#include <signal.h>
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
#include "player/layout.h"
#include "runtime/show.h"
#include "tests/test_xvfb_support.h"

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace retrace::window_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An RGB picture, rows from the top.
struct Image {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;  // w * h * 3
  const std::uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3; }
};

using testing::Xvfb;

// What build/retrace needs to open its window on `server` (for
// testing::Retrace, tests/test_xvfb_support.h).
inline std::vector<testing::EnvChange> on_server(const Xvfb& server) {
  return {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display().c_str()}, {"WAYLAND_DISPLAY", nullptr}};
}

// Ends it as a user's Ctrl-C would.
inline void interrupt(testing::Retrace& retrace) {
  if (!retrace.running()) return;
  retrace.signal(SIGINT);
  retrace.wait(std::chrono::seconds(20));
}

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

  // Screenshots until `done` says one shows what it should (an empty one
  // where the window is gone), or the limit; the last.
  template <class Done>
  Image grab_when(unsigned long window, Done&& done) {
    Image shot;
    const auto until = Clock::now() + testing::prompt_limit;
    do {
      shot = grab(window);
      if (done(shot)) break;
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return shot;
  }

  bool connected() const { return x_ != nullptr; }

  // Every top-level window, its name and whether it is mapped: for the
  // message of a test that did not find the window it waited for.
  std::string describe_windows() {
    if (x_ == nullptr) return "no connection";
    std::string out;
    Window root_back, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root_back, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        char* title = nullptr;
        XWindowAttributes a{};
        const bool named = XFetchName(x_, children[i], &title) != 0 && title != nullptr;
        XGetWindowAttributes(x_, children[i], &a);
        out += std::to_string(children[i]) + " '" + (named ? title : "") + "' " + std::to_string(a.width) + "x" +
               std::to_string(a.height) + (a.map_state == IsViewable ? " viewable" : a.map_state == IsUnmapped ? " unmapped" : " unviewable") + "; ";
        if (named) XFree(title);
      }
      if (children != nullptr) XFree(children);
    }
    return out.empty() ? "no windows" : out;
  }

 private:
  Display* x_;
};

// Whether `shot` shows the overlay box `t` where the player's layout puts it:
// its padding in the box colour, its text's pixels light.
inline bool text_box_drawn(const Image& shot, const TextBox& t) {
  if (t.box.x < 0 || t.box.y < 0 || t.box.x + t.box.w > shot.w || t.box.y + t.box.h > shot.h) return false;
  const std::uint8_t* corner = shot.at(t.box.x + 1, t.box.y + 1);
  if (corner[0] != 0x18 || corner[1] != 0x18 || corner[2] != 0x18) return false;
  int light = 0;
  for (int y = t.box.y; y < t.box.y + t.box.h; ++y)
    for (int x = t.box.x; x < t.box.x + t.box.w; ++x) light += shot.at(x, y)[0] == 0xF0;
  return light >= 20;
}

// Waits until `retrace` shows its window; 0 if it does not in time.
inline unsigned long wait_for_window(XConnection& x, testing::Retrace& retrace) {
  const auto until = Clock::now() + testing::prompt_limit;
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
