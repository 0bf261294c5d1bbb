// How the real window under Xvfb meets the display's refreshes: its mixes
// as the processor and OpenGL draw them against the mix in linear light
// worked out here; what --stats says the display showed under each --sync;
// and --refresh 70 with the display modes Xvfb is given through RandR.
//
// What only a real display could show: presents that wait for the refresh
// (Xvfb has none, so the window keeps to the reported or assumed rate on its
// own clock here), a refresh rate measured from them, tearing, and an
// adaptive-sync display's refresh following --sync free's presents.
#ifdef RETRACE_WINDOW
#include <gtest/gtest.h>

#include <fstream>
#include <cstdlib>

#include "platform/screen_geometry.h"
#include "test_capture_support.h"
#include "tests/linear_light_reference.h"
#include "tests/random_picture.h"
#include "tests/window_child.h"
#include "tests/window_test_support.h"
#include "window/display_mode_choice.h"
#include "window/sdl_window.h"

// Last: Xlib's macros would clash with names above.
#include <X11/extensions/Xrandr.h>

namespace retrace::window_test {
namespace {

using testing::RandomPicture;

// The screen pixel at the middle of picture pixel `index` along an axis.
int middle(int index, int length, int pixels) {
  return static_cast<int>((2 * std::int64_t{index} + 1) * length / (2 * pixels));
}

// An SdlWindow drawn by `renderer` in a child process, fullscreen in the
// pixels look, showing the mix of `pictures` by `weights`; the screenshot.
Image shoot_mix(const Xvfb& server, RendererChoice renderer, const std::vector<const RandomPicture*>& pictures,
                const std::vector<double>& weights, std::string& drawer) {
  Image shot;
  in_window_child<DrawerReport>(
      server, 1,
      [&](SdlWindow& window, PictureMailbox& mailbox) {
        window.set_renderer(renderer);
        window.set_look(Look::pixels);
        window.set_sync(SyncMode::blend);
        std::string error;
        return window.open(true, mailbox, error);
      },
      [&](SdlWindow& window, PictureMailbox&, int) {
        std::vector<BlendPart> parts;
        for (std::size_t i = 0; i < pictures.size(); ++i)
          parts.push_back({pictures[i]->pixels.data(), pictures[i]->dac.data(), weights[i]});
        window.show_mix(parts);
        for (int k = 0; k < 5; ++k) window.pump(20);
        return DrawerReport(window);
      },
      [&](int, const DrawerReport& report) {
        drawer = report.drawer;
        XConnection x(server.display());
        shot = x.grab(x.find_window("retrace"));
      });
  return shot;
}

TEST(WindowSync, TheProcessorAndOpenGLDrawAMixWithinALevelOfTheMixInLinearLight) {
  Xvfb server(1024, 768);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  const RandomPicture a(31), b(32), c(33);
  struct Mix {
    const char* name;
    std::vector<const RandomPicture*> pictures;
    std::vector<double> weights;
  };
  const Mix mixes[] = {
      {"two periods in a 60 Hz refresh", {&a, &b}, {6.0 / 7.0, 1.0 / 7.0}},
      {"three in a 24 Hz refresh", {&a, &b, &c}, {0.3, 0.45, 0.25}},
  };
  for (const auto& [renderer, kind] : {std::pair{RendererChoice::gl, "OpenGL"}, std::pair{RendererChoice::cpu, "processor"}}) {
    for (const Mix& mix : mixes) {
      SCOPED_TRACE(std::string(kind) + ", " + mix.name);
      std::string drawer;
      const Image shot = shoot_mix(server, renderer, mix.pictures, mix.weights, drawer);
      EXPECT_NE(drawer.find(kind), std::string::npos) << drawer;
      ASSERT_EQ(shot.w, 1024);
      ASSERT_EQ(shot.h, 768);
      const ScreenRect r = picture_rect(shot.w, shot.h, false);
      int worst = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const std::uint8_t* seen = shot.at(r.x + middle(x, r.w, 320), r.y + middle(y, r.h, 200));
          for (int ch = 0; ch < 3; ++ch) {
            double light = 0;
            for (std::size_t i = 0; i < mix.pictures.size(); ++i)
              light += mix.weights[i] * testing::srgb_decoded(mix.pictures[i]->level(y * 320 + x, ch));
            const int d = std::abs(seen[ch] - testing::srgb_encoded(light));
            worst = std::max(worst, d);
          }
        }
      }
      EXPECT_LE(worst, 1);
      std::printf("[ %s ] %s: within %d level(s) of the mix in linear light\n", kind, mix.name, worst);
    }
  }
}

// --stats' lines about the display, read back.
struct Shown {
  bool found = false;
  std::uint64_t periods = 0, refreshes = 0, presents = 0, mixed = 0;
  std::vector<std::uint64_t> histogram;
  std::uint64_t never_shown = 0;
  std::uint64_t frames_drawn = 0;  // the look's line: every draw
  bool lateness = false;
  std::string text;
};

// The number after `label` in `text`, or 0.
std::uint64_t number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + label.size(), nullptr, 10);
}

Shown read_shown(const std::string& said) {
  Shown s;
  s.text = said;
  const std::size_t at = said.find("refreshes per period (");
  if (at != std::string::npos) {
    const std::string line = said.substr(at, said.find('\n', at) - at);
    s.found = true;
    s.periods = number_after(line, "period (");
    s.refreshes = number_after(line, "on screen for ");
    s.presents = number_after(line, "in all, ");
    s.mixed = number_after(line, "presents, ");
    for (const char* bucket : {"): 0: ", ", 1: ", ", 2: ", ", 3: ", ", 4: ", ", 5+: "})
      s.histogram.push_back(number_after(line, bucket));
  }
  s.never_shown = number_after(said, "periods never shown: ");
  for (const char* look : {"\nsharp ", "\npixels ", "\ncrt "})
    if (said.find(look) != std::string::npos) s.frames_drawn = number_after(said, look);
  s.lateness = said.find("presented after each period's deadline: median ") != std::string::npos;
  return s;
}

// Explore mode plays two seconds from 0:42.81 and quits, under `sync`.
Shown play_two_seconds(const std::vector<testing::EnvChange>& env, const std::string& sync,
                       std::vector<std::string> more = {}) {
  testing::TempDir dir;
  {
    std::ofstream script(dir.file("play.commands"));
    script << "osd off\ngoto 2997\nplay\nwait 2\nquit\n";
  }
  std::vector<std::string> args = {"--explore", "--stats", "--sync", sync, "--commands", "play.commands"};
  args.insert(args.end(), more.begin(), more.end());
  testing::Retrace run(args, env, dir.path().string());
  EXPECT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
  return read_shown(run.error_text());
}

class WindowSyncStats : public testing::XvfbWindow {};

TEST_F(WindowSyncStats, EachSyncReportsWhatTheDisplayShowedAndTheReportMatchesThePresents) {
  for (const char* sync : {"even", "blend", "free"}) {
    SCOPED_TRACE(sync);
    const Shown s = play_two_seconds(env(), sync);
    ASSERT_TRUE(s.found) << s.text;
    // Two seconds at 70 periods a second, less the last few the display had
    // not reached when the session quit.
    EXPECT_GE(s.periods, 130u);
    EXPECT_LE(s.periods, 141u);
    std::uint64_t counted = 0, refreshes = 0;
    for (std::size_t k = 0; k < s.histogram.size(); ++k) {
      counted += s.histogram[k];
      refreshes += k * s.histogram[k];
    }
    EXPECT_EQ(counted, s.periods);
    EXPECT_EQ(s.never_shown, s.histogram[0]);
    EXPECT_EQ(s.presents, s.frames_drawn) << "every draw is a present the report counts";
    const std::string mode = sync;
    if (mode == "free") {
      // Each period shown came with a present of its own (a window that
      // falls behind on a loaded machine leaves some out).
      EXPECT_TRUE(s.lateness) << s.text;
      EXPECT_GE(s.presents, s.periods - s.never_shown);
    } else {
      // Xvfb reports no rate: the window keeps to 60 Hz itself.
      EXPECT_NE(s.text.find("display: 60.000 Hz, assumed (it reports no rate)"), std::string::npos) << s.text;
      EXPECT_FALSE(s.lateness);
    }
    if (mode == "even") {
      EXPECT_EQ(refreshes, s.refreshes) << "one period a refresh";
      EXPECT_EQ(s.mixed, 0u);
      EXPECT_GE(s.never_shown, s.periods / 10) << "at 60 Hz one period in seven has no refresh";
    }
    if (mode == "blend") {
      EXPECT_GT(s.mixed, s.presents / 2) << "most 60 Hz refreshes take two periods";
      // A refresh shows every period within its interval: only where the
      // window missed refreshes on a loaded machine is one left out, and
      // far fewer than even leaves out at 60 Hz.
      EXPECT_LT(s.never_shown, s.periods / 10) << s.text;
    }
  }
}

// Display modes given to the X server through RandR, kept while the
// connection that made them stays open.
class DisplayModes {
 public:
  explicit DisplayModes(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
  ~DisplayModes() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool add(int w, int h, int hz) {
    if (x_ == nullptr) return false;
    const Window root = DefaultRootWindow(x_);
    XRRScreenResources* resources = XRRGetScreenResources(x_, root);
    if (resources == nullptr || resources->noutput == 0) return false;
    std::string name = std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(hz);
    XRRModeInfo info{};
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    info.width = static_cast<unsigned>(w);
    info.height = static_cast<unsigned>(h);
    info.hSyncStart = info.width + 10;
    info.hSyncEnd = info.width + 50;
    info.hTotal = info.width + 100;
    info.vSyncStart = info.height + 3;
    info.vSyncEnd = info.height + 8;
    info.vTotal = info.height + 30;
    info.dotClock = static_cast<unsigned long>(info.hTotal) * info.vTotal * static_cast<unsigned long>(hz);
    const RRMode mode = XRRCreateMode(x_, root, &info);
    XRRAddOutputMode(x_, resources->outputs[0], mode);
    XRRFreeScreenResources(resources);
    XSync(x_, False);
    return mode != 0;
  }

 private:
  Display* x_;
};

TEST_F(WindowSyncStats, Refresh70TakesAModeAtAMultipleOf70HzAndLocksTwoRefreshesAPeriod) {
  DisplayModes modes(display_);
  ASSERT_TRUE(modes.add(1024, 768, 60));
  ASSERT_TRUE(modes.add(1024, 768, 140));
  ASSERT_TRUE(modes.add(800, 600, 70));
  for (const char* sync : {"even", "blend"}) {
    SCOPED_TRACE(sync);
    const Shown s = play_two_seconds(env(), sync, {"--fullscreen", "--refresh", "70"});
    EXPECT_NE(s.text.find("retrace: fullscreen at 1024x768, 140 Hz (2 x 70 Hz)\n"), std::string::npos) << s.text;
    EXPECT_NE(s.text.find("display: 140.000 Hz, as the display reports it"), std::string::npos) << s.text;
    EXPECT_NE(s.text.find(std::string("sync: ") + sync + ": 140.000 Hz is 2 x 70 Hz"), std::string::npos) << s.text;
    ASSERT_TRUE(s.found) << s.text;
    // Locked, blend draws no mix either. How many refreshes each period
    // stayed for is counted from when the presents came, so on a loaded
    // machine some stay for one or three: the policy's own tests hold the
    // counting off of refreshes to exactly two a period.
    EXPECT_EQ(s.mixed, 0u) << s.text;
    std::uint64_t counted = 0;
    for (std::uint64_t n : s.histogram) counted += n;
    EXPECT_EQ(counted, s.periods) << s.text;
  }
}

TEST_F(WindowSyncStats, Refresh70SaysSoWhereTheDisplayOffersNoSuchMode) {
  const Shown s = play_two_seconds(env(), "even", {"--fullscreen", "--refresh", "70"});
  EXPECT_NE(s.text.find("retrace: the display offers no mode at a multiple of 70 Hz (it lists no rates); fullscreen "
                        "at the desktop's 1024x768, an unknown rate\n"),
            std::string::npos)
      << s.text;
  EXPECT_TRUE(s.found);
}

TEST(DisplayModeChoice, AMultipleOf70AtTheDesktopsResolutionElseTheNearest) {
  struct Case {
    const char* name;
    std::vector<DisplayModeSpec> modes;
    int chosen;
  };
  const Case cases[] = {
      {"the desktop's resolution first", {{1920, 1080, 60}, {1280, 720, 140}, {1920, 1080, 140}, {1920, 1080, 144}}, 2},
      {"the highest multiple there", {{1920, 1080, 70}, {1920, 1080, 210}, {1920, 1080, 140}}, 1},
      {"else the nearest resolution", {{1920, 1080, 60}, {1280, 720, 140}, {2560, 1440, 140}, {1600, 900, 70}}, 3},
      {"as near, the larger", {{1920, 1200, 140}, {1920, 960, 140}}, 0},
      {"within half a percent", {{1920, 1080, 139}, {1920, 1080, 279}}, 1},
      {"none", {{1920, 1080, 60}, {1920, 1080, 144}, {1920, 1080, 0}}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_refresh_mode(c.modes, 1920, 1080), c.chosen) << c.name;
  EXPECT_EQ(refresh_mode_line({{1920, 1080, 60}, {1920, 1080, 144}, {1280, 720, 60}}, -1, {1920, 1080, 60}),
            "the display offers no mode at a multiple of 70 Hz (its rates: 60, 144 Hz); fullscreen at the desktop's "
            "1920x1080, 60 Hz");
}

}  // namespace
}  // namespace retrace::window_test

#endif
