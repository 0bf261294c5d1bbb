// The looks as a real window under Xvfb shows them: screenshots of
// build/retrace held against the show's own pictures of the same period,
// scaled on the CPU; the fallback to SDL's renderer; overlays.
#ifdef RETRACE_WINDOW
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cmath>
#include <complex>
#include <optional>
#include <random>

#include "platform/screen_geometry.h"
#include "platform/screen_look.h"
#include "player/layout.h"
#include "player/osd.h"
#include "runtime/show_periods.h"
#include "test_capture_support.h"
#include "tests/random_picture.h"
#include "tests/window_child.h"
#include "tests/window_test_support.h"
#include "window/sdl_window.h"

namespace retrace::window_test {
namespace {

// The periods the tests open explore mode at (--explore --start): a boot
// screen with text on it, and the first white flash, where colour 0 is white.
constexpr std::uint32_t boot_period = 2300;
constexpr std::uint32_t flash_period = 2437;

const ShowPictures& show_pictures() {
  static const ShowPictures pictures(flash_period);
  return pictures;
}
const ShowPictures::Stretch& picture_of(std::uint32_t period) { return *show_pictures().showing(period); }

bool lit(const std::uint8_t* rgb) { return std::max({rgb[0], rgb[1], rgb[2]}) >= 128; }
bool dark(const std::uint8_t* rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }

// The screen pixel at the middle of picture pixel `index` along an axis of
// `length` screen pixels: wholly inside that picture pixel at every scale
// of 2 or more.
int middle(int index, int length, int pixels) {
  return static_cast<int>((2 * std::int64_t{index} + 1) * length / (2 * pixels));
}

std::vector<std::string> explore_at(std::uint32_t period, const char* look, bool fullscreen) {
  // Without the on-screen messages and the paused mark, which are drawn
  // over the picture.
  std::vector<std::string> args = {"--explore", "--start",    std::to_string(period),
                                   "--look",    look,         "--commands",
                                   RETRACE_SOURCE_DIR "/tests/fixtures/no-osd.commands"};
  if (fullscreen) args.push_back("--fullscreen");
  return args;
}

// Screenshots until `done` says one shows what it should (explore mode
// draws its first picture soon after the window opens), or the limit; the
// last.
template <class Done>
Image screenshot_when(XConnection& x, unsigned long window, testing::Retrace& retrace, Done&& done) {
  return x.grab_when(window, [&](const Image& s) { return !retrace.running() || (s.w != 0 && done(s)); });
}

// Whether a screenshot shows `picture`'s lit pixels, and only those, at the
// middles of its pixels (the beam lines' middles for the crt look).
bool shows_lit_pixels(const Image& shot, const ShowPictures::Stretch& picture, bool crt) {
  const ScreenRect r = picture_rect(shot.w, shot.h, false);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int sx = r.x + middle(x, r.w, 320);
      const bool on = crt ? lit(shot.at(sx, r.y + middle(2 * y, r.h, 400))) ||
                                lit(shot.at(sx, r.y + middle(2 * y + 1, r.h, 400)))
                          : lit(shot.at(sx, r.y + middle(y, r.h, 200)));
      if (on != lit(picture.rgb(x, y))) return false;
    }
  }
  return true;
}

// The sharp look computed on the CPU from the shares of screen_look.h: what
// a screen of w x h shows of `picture`, its border in colour 0.
Image sharp_on_cpu(const ShowPictures::Stretch& picture, int w, int h, bool integer_scale) {
  Image out;
  out.w = w;
  out.h = h;
  out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int i = 0; i < w * h; ++i) std::memcpy(&out.rgb[i * 3], picture.colours.data(), 3);
  const ScreenRect r = picture_rect(w, h, integer_scale);
  std::vector<AxisTaps> across(r.w), down(r.h);
  for (int i = 0; i < r.w; ++i) across[i] = sharp_taps(320, r.w, i);
  for (int i = 0; i < r.h; ++i) down[i] = sharp_taps(200, r.h, i);
  for (int y = 0; y < r.h; ++y) {
    for (int x = 0; x < r.w; ++x) {
      double c[3] = {0, 0, 0};
      for (int j = 0; j < 3; ++j) {
        if (down[y].share[j] == 0) continue;
        const int py = std::clamp(down[y].first + j, 0, 199);
        for (int i = 0; i < 3; ++i) {
          if (across[x].share[i] == 0) continue;
          const int px = std::clamp(across[x].first + i, 0, 319);
          const double weight = double{down[y].share[j]} * across[x].share[i];
          for (int k = 0; k < 3; ++k) c[k] += weight * picture.rgb(px, py)[k];
        }
      }
      std::uint8_t* o = out.rgb.data() + (static_cast<std::size_t>(y + r.y) * w + x + r.x) * 3;
      for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(c[k]));
    }
  }
  return out;
}

// How evenly the screen shows the picture's rows and columns: for every lit
// picture pixel whose neighbours above and below (left and right) are dark,
// the screen column (row) through its middle, added up over the pixel's rows
// (columns) as a share of its own level: the screen pixels it takes. Returns
// the largest difference from the even share, and how many were measured.
struct Evenness {
  double worst = 0;
  int rows = 0, columns = 0;
};
Evenness measure_evenness(const Image& shot, const ShowPictures::Stretch& picture, const ScreenRect& r) {
  Evenness e;
  const double row_share = r.h / 200.0, column_share = r.w / 320.0;
  const auto level = [&](int x, int y, int channel) { return static_cast<double>(shot.at(r.x + x, r.y + y)[channel]); };
  for (int py = 0; py < 200; ++py) {
    for (int px = 0; px < 320; ++px) {
      const std::uint8_t* p = picture.rgb(px, py);
      if (!lit(p)) continue;
      const int channel = static_cast<int>(std::max_element(p, p + 3) - p);
      if (py > 0 && py < 199 && dark(picture.rgb(px, py - 1)) && dark(picture.rgb(px, py + 1))) {
        const int sx = middle(px, r.w, 320);
        double sum = 0;
        const int from = std::max(0, static_cast<int>(py * row_share) - 2);
        const int to = std::min(r.h - 1, static_cast<int>((py + 1) * row_share) + 2);
        for (int sy = from; sy <= to; ++sy) sum += level(sx, sy, channel);
        e.worst = std::max(e.worst, std::abs(sum / p[channel] - row_share));
        ++e.rows;
      }
      if (px > 0 && px < 319 && dark(picture.rgb(px - 1, py)) && dark(picture.rgb(px + 1, py))) {
        const int sy = middle(py, r.h, 200);
        double sum = 0;
        const int from = std::max(0, static_cast<int>(px * column_share) - 2);
        const int to = std::min(r.w - 1, static_cast<int>((px + 1) * column_share) + 2);
        for (int sx = from; sx <= to; ++sx) sum += level(sx, sy, channel);
        e.worst = std::max(e.worst, std::abs(sum / p[channel] - column_share));
        ++e.columns;
      }
    }
  }
  return e;
}

struct WindowCase {
  const char* name;
  int screen_w, screen_h;
  bool fullscreen;
  int window_w, window_h;  // what the window then is
  bool integer_scale = false;
};

// The default window on a desktop with room for it, and fullscreen at the
// most common monitor size, also whole-number scaled (5 screen rows a
// picture row, 4.17 columns a column).
constexpr WindowCase window_cases[] = {
    {"default window", 1024, 768, false, 960, 720},
    {"fullscreen 1920x1080", 1920, 1080, true, 1920, 1080},
    {"fullscreen 1920x1080 --integer-scale", 1920, 1080, true, 1920, 1080, true},
};

TEST(WindowLooks, SharpMatchesTheCpuScalingAndEveryRowAndColumnIsEven) {
  const ShowPictures::Stretch& picture = picture_of(boot_period);
  for (const WindowCase& c : window_cases) {
    SCOPED_TRACE(c.name);
    Xvfb server(c.screen_w, c.screen_h);
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    std::vector<std::string> args = explore_at(boot_period, "sharp", c.fullscreen);
    if (c.integer_scale) args.push_back("--integer-scale");
    testing::Retrace retrace(args, on_server(server));
    XConnection x(server.display());
    const unsigned long window = wait_for_window(x, retrace);
    ASSERT_NE(window, 0u) << retrace.error_text() << "; windows: " << x.describe_windows();
    const Image expected = sharp_on_cpu(picture, c.window_w, c.window_h, c.integer_scale);
    int worst = 0;
    std::size_t off = 0;
    const Image shot = screenshot_when(x, window, retrace, [&](const Image& s) {
      if (s.w != expected.w || s.h != expected.h) return false;
      worst = 0;
      off = 0;
      for (std::size_t i = 0; i < s.rgb.size(); ++i) {
        const int d = std::abs(int{s.rgb[i]} - int{expected.rgb[i]});
        worst = std::max(worst, d);
        off += d > 1;
      }
      return worst <= 1;
    });
    ASSERT_EQ(shot.w, c.window_w);
    ASSERT_EQ(shot.h, c.window_h);
    EXPECT_LE(worst, 1) << off << " channels differ by more than a level";
    // The OpenGL path, not the fallback.
    EXPECT_EQ(retrace.error_text().find("SDL's renderer"), std::string::npos) << retrace.error_text();

    const Evenness e = measure_evenness(shot, picture, picture_rect(shot.w, shot.h, c.integer_scale));
    EXPECT_GE(e.rows, 50);
    EXPECT_GE(e.columns, 10);
    EXPECT_LE(e.worst, 0.35) << e.rows << " rows and " << e.columns << " columns measured";
    std::printf("[ %s ] sharp at period %u: largest difference %d level(s), evenness within %.3f screen pixels "
                "(%d rows, %d columns)\n",
                c.name, boot_period, worst, e.worst, e.rows, e.columns);
    interrupt(retrace);
  }
}

TEST(WindowLooks, PixelsGiveRowsOfTwoSizesWhereTheScaleIsFractional) {
  // The measure above, on the look that is uneven by design: it must see it.
  const WindowCase& c = window_cases[0];  // 3.6 screen rows a picture row
  const ShowPictures::Stretch& picture = picture_of(boot_period);
  Xvfb server(c.screen_w, c.screen_h);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  testing::Retrace retrace(explore_at(boot_period, "pixels", false), on_server(server));
  XConnection x(server.display());
  const unsigned long window = wait_for_window(x, retrace);
  ASSERT_NE(window, 0u) << retrace.error_text() << "; windows: " << x.describe_windows();
  const Image shot = screenshot_when(x, window, retrace, [&](const Image& s) { return shows_lit_pixels(s, picture, false); });
  ASSERT_TRUE(shows_lit_pixels(shot, picture, false));
  const Evenness e = measure_evenness(shot, picture, picture_rect(shot.w, shot.h, false));
  EXPECT_GE(e.worst, 0.39) << "rows of 3 or 4 screen rows for an even 3.6";
  interrupt(retrace);
}

// The strength of frequency k (cycles over the profile's length) in a
// profile, from its mean-free values.
double strength(const std::vector<double>& profile, int k) {
  double mean = 0;
  for (double v : profile) mean += v;
  mean /= static_cast<double>(profile.size());
  std::complex<double> sum = 0;
  const double step = 2 * M_PI * k / static_cast<double>(profile.size());
  for (std::size_t i = 0; i < profile.size(); ++i) sum += (profile[i] - mean) * std::polar(1.0, -step * static_cast<double>(i));
  return std::abs(sum);
}

// The mean level down each screen row of the picture.
std::vector<double> row_profile(const Image& shot, const ScreenRect& r) {
  std::vector<double> profile(static_cast<std::size_t>(r.h));
  for (int y = 0; y < r.h; ++y) {
    double sum = 0;
    for (int x = 0; x < r.w; ++x)
      for (int k = 0; k < 3; ++k) sum += shot.at(r.x + x, r.y + y)[k];
    profile[static_cast<std::size_t>(y)] = sum / (3.0 * r.w);
  }
  return profile;
}

double mean_level(const Image& image, const ScreenRect& r) {
  double sum = 0;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      for (int k = 0; k < 3; ++k) sum += image.at(r.x + x, r.y + y)[k];
  return sum / (3.0 * r.w * r.h);
}

struct CrtCase {
  const char* name;
  int screen_w, screen_h;
  bool lines;  // screen pixels enough for 400 lines to show
};

// The strength of k cycles down a profile, and the strongest of the
// frequencies within 60 of it.
std::pair<double, double> peak_and_around(const std::vector<double>& profile, int k) {
  double around = 0;
  for (int f = k - 60; f <= k + 60; ++f)
    if (std::abs(f - k) > 4) around = std::max(around, strength(profile, f));
  return {strength(profile, k), around};
}

TEST(WindowLooks, CrtDrawsFourHundredLinesWhereThereIsRoomAndKeepsTheBrightness) {
  const CrtCase cases[] = {
      {"fullscreen 3840x2160: 5.4 screen rows a line", 3840, 2160, true},
      {"fullscreen 1600x1200: 3 screen rows a line", 1600, 1200, true},
      {"fullscreen 1024x768: 1.9 screen rows a line, eased", 1024, 768, false},
  };
  for (const CrtCase& c : cases) {
    SCOPED_TRACE(c.name);
    Xvfb server(c.screen_w, c.screen_h);
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const ScreenRect r = picture_rect(c.screen_w, c.screen_h, false);

    // On the white flash, lit all over: 400 cycles down the picture, the
    // beam lines, against the frequencies around them (and where they would
    // fold to on too few pixels).
    {
      const ShowPictures::Stretch& picture = picture_of(flash_period);
      testing::Retrace retrace(explore_at(flash_period, "crt", true), on_server(server));
      XConnection x(server.display());
      const unsigned long window = wait_for_window(x, retrace);
      ASSERT_NE(window, 0u) << retrace.error_text() << "; windows: " << x.describe_windows();
      const Image shot = screenshot_when(x, window, retrace, [&](const Image& s) {
        return s.w == c.screen_w && dark(s.at(0, 0)) == dark(picture.colours.data());  // colour 0 in the border
      });
      ASSERT_EQ(shot.w, c.screen_w);
      const std::vector<double> profile = row_profile(shot, r);
      const auto [lines, around] = peak_and_around(profile, 400);
      const auto [folded, around_folded] = peak_and_around(profile, r.h - 400);
      if (c.lines) {
        EXPECT_GT(lines, 4 * around) << "the lines: " << lines << ", the strongest nearby: " << around;
      } else {
        EXPECT_LT(lines, 2 * around) << "no lines where there is no room for them";
        EXPECT_LT(folded, 2 * around_folded) << "no moiré";
      }
      const double crt = mean_level(shot, r);
      const double sharp = mean_level(sharp_on_cpu(picture, shot.w, shot.h, false), r);
      std::printf("[ %s ] crt at period %u: 400-line strength %.1f, the strongest nearby %.1f; mean level %.1f "
                  "against the sharp look's %.1f\n",
                  c.name, flash_period, lines, around, crt, sharp);
      interrupt(retrace);
    }

    // On the boot screen: about as bright as the sharp look of it.
    {
      const ShowPictures::Stretch& picture = picture_of(boot_period);
      testing::Retrace retrace(explore_at(boot_period, "crt", true), on_server(server));
      XConnection x(server.display());
      const unsigned long window = wait_for_window(x, retrace);
      ASSERT_NE(window, 0u) << retrace.error_text() << "; windows: " << x.describe_windows();
      const Image shot = screenshot_when(x, window, retrace, [&](const Image& s) { return shows_lit_pixels(s, picture, true); });
      ASSERT_TRUE(shows_lit_pixels(shot, picture, true));
      const double crt = mean_level(shot, r);
      const double sharp = mean_level(sharp_on_cpu(picture, shot.w, shot.h, false), r);
      EXPECT_NEAR(crt / sharp, 1.0, 0.1) << "crt " << crt << ", sharp " << sharp;
      std::printf("[ %s ] crt at period %u: mean level %.2f against the sharp look's %.2f\n", c.name, boot_period,
                  crt, sharp);
      interrupt(retrace);
    }
  }
}

// Overlays, drawn by an SdlWindow in a child process (SDL and the GL driver
// then live and die there) over a picture of one colour.
struct PresenterCase {
  const char* name;
  RendererChoice renderer;
  bool sdl_renderer;
  bool uploads;  // draws from textures, which it uploads only when an overlay changes
};
class Overlays : public ::testing::TestWithParam<PresenterCase> {};

struct OverlayReport {
  std::uint64_t uploads_first = 0, uploads_same = 0, uploads_changed = 0;
  int w = 0, h = 0;
};

TEST_P(Overlays, AreBlendedInOrderOneToOneAndUploadedOnlyWhenChanged) {
  const PresenterCase& presenter = GetParam();
  Xvfb server(1024, 768);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  // The picture: every pixel colour 0, dark blue.
  std::vector<std::uint8_t> pixels(64000, 0), dac(768, 0);
  dac[2] = 32;
  PeriodImage image;
  image.pixels = pixels.data();
  image.dac = dac.data();
  // Opaque red under half-transparent green, overlapping.
  std::vector<std::uint8_t> red(40 * 30 * 4), green(40 * 30 * 4);
  for (int i = 0; i < 40 * 30; ++i) {
    std::memcpy(&red[i * 4], "\xFF\x00\x00\xFF", 4);
    std::memcpy(&green[i * 4], "\x00\xFF\x00\x80", 4);
  }
  OverlayReport so_far;
  XConnection x(server.display());
  unsigned long window = 0;
  const int blue = level_to_8bit(32);
  in_window_child<OverlayReport>(
      server, 2,
      [&](SdlWindow& w, PictureMailbox& mailbox) {
        if (presenter.sdl_renderer) w.use_sdl_renderer();
        w.set_renderer(presenter.renderer);
        std::string error;
        if (!w.open(false, mailbox, error)) return false;
        mailbox.period_image(image);
        return true;
      },
      [&](SdlWindow& w, PictureMailbox& mailbox, int step) {
        const auto pump = [&] {
          for (int i = 0; i < 5; ++i) w.pump(20);
        };
        if (step == 0) {
          w.drawable_size(so_far.w, so_far.h);
          w.set_overlays({{10, 20, 40, 30, red.data(), 1}, {30, 30, 40, 30, green.data(), 2}});
          pump();
          so_far.uploads_first = w.overlay_uploads();
        } else {
          w.set_overlays({{10, 20, 40, 30, red.data(), 1}, {30, 30, 40, 30, green.data(), 2}});
          mailbox.period_image(image);
          pump();
          so_far.uploads_same = w.overlay_uploads();
          for (int i = 0; i < 40 * 30; ++i) green[i * 4 + 3] = 0xFF;  // now opaque: new pixels, new serial
          w.set_overlays({{10, 20, 40, 30, red.data(), 1}, {30, 30, 40, 30, green.data(), 3}});
          pump();
          so_far.uploads_changed = w.overlay_uploads();
        }
        return so_far;
      },
      [&](int step, const OverlayReport& report) {
        if (step == 0) {
          window = x.find_window("retrace");
          ASSERT_NE(window, 0u);
          // Drawn once the server shows red's first pixel.
          const auto red_at = [](const Image& s, int px, int py) {
            return s.w > px && s.at(px, py)[0] >= 254 && s.at(px, py)[1] <= 1 && s.at(px, py)[2] <= 1;
          };
          const Image shot = x.grab_when(window, [&](const Image& s) { return red_at(s, 10, 20); });
          ASSERT_EQ(shot.w, report.w);
          const auto expect_colour = [&](int px, int py, int r, int g, int b, const char* what) {
            const std::uint8_t* c = shot.at(px, py);
            EXPECT_NEAR(c[0], r, 1) << what;
            EXPECT_NEAR(c[1], g, 1) << what;
            EXPECT_NEAR(c[2], b, 1) << what;
          };
          expect_colour(5, 5, 0, 0, blue, "the picture's colour 0 outside the overlays");
          expect_colour(10, 20, 255, 0, 0, "red's first pixel");
          expect_colour(49, 49, 255 * 127 / 255, 128, 0, "green half over red: the later overlay on top");
          expect_colour(69, 59, 0, 128, blue * 127 / 255, "green's last pixel half over the picture");
          expect_colour(70, 59, 0, 0, blue, "one past green");
          expect_colour(29, 29, 255, 0, 0, "red just outside green");
          if (presenter.uploads) {
            EXPECT_EQ(report.uploads_first, 2u);
          }
          return;
        }
        if (presenter.uploads) {
          EXPECT_EQ(report.uploads_same, 2u) << "the same serials again: nothing uploaded";
          EXPECT_EQ(report.uploads_changed, 3u) << "one new serial: one upload";
          return;
        }
        // The processor blends them into the surface at every draw: no textures.
        EXPECT_EQ(report.uploads_changed, 0u);
        // Drawn once red has gone from under green.
        const Image after = x.grab_when(window, [&](const Image& s) { return s.w > 49 && s.at(49, 49)[0] < 64; });
        ASSERT_EQ(after.w, report.w);
        const std::uint8_t* c = after.at(49, 49);
        EXPECT_NEAR(c[1], 255, 1) << "green, now opaque, over red";
        EXPECT_NEAR(c[0], 0, 1);
        EXPECT_NEAR(after.at(5, 5)[2], blue, 1) << "the picture beneath, drawn again";
      });
}

constexpr PresenterCase presenter_cases[] = {
    {"OpenGL", RendererChoice::gl, false, true},
    {"SdlRenderer", RendererChoice::automatic, true, true},
    {"Processor", RendererChoice::cpu, false, false},
};
INSTANTIATE_TEST_SUITE_P(EveryPresenter, Overlays, ::testing::ValuesIn(presenter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each look as a window drawn by `renderer` shows it, fullscreen on
// `server`, over a picture of random colours (every screen pixel a blend of
// different ones): an SdlWindow in a child process draws the picture in each
// look in turn, and `shoot(look, drawer)` takes its screenshot meanwhile.
template <class Shoot>
void shoot_each_look(const Xvfb& server, RendererChoice renderer, bool integer_scale, Shoot&& shoot) {
  const testing::RandomPicture picture(25);
  in_window_child<DrawerReport>(
      server, static_cast<int>(all_looks.size()),
      [&](SdlWindow& window, PictureMailbox& mailbox) {
        window.set_renderer(renderer);
        window.set_integer_scale(integer_scale);
        std::string error;
        if (!window.open(true, mailbox, error)) return false;
        PeriodImage image;
        image.pixels = picture.pixels.data();
        image.dac = picture.dac.data();
        mailbox.period_image(image);
        return true;
      },
      [](SdlWindow& window, PictureMailbox&, int i) {
        window.set_look(all_looks[static_cast<std::size_t>(i)]);
        for (int k = 0; k < 5; ++k) window.pump(20);
        return DrawerReport(window);
      },
      [&](int i, const DrawerReport& report) { shoot(all_looks[static_cast<std::size_t>(i)], std::string(report.drawer)); });
}

TEST(WindowLooks, TheProcessorDrawsEveryLookAsOpenGLDoesWithinALevel) {
  struct SizeCase {
    const char* name;
    int w, h;
    bool integer_scale;
  };
  const SizeCase cases[] = {
      {"1920x1080", 1920, 1080, false},
      {"1920x1080 --integer-scale", 1920, 1080, true},
      {"1600x1200: 3 screen rows a beam line", 1600, 1200, false},
      {"1024x768: lines eased", 1024, 768, false},
      {"700x500", 700, 500, false},
      {"300x180: smaller than the picture", 300, 180, false},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Xvfb server(c.w, c.h);
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    XConnection x(server.display());
    Image by_gl[all_looks.size()];
    shoot_each_look(server, RendererChoice::gl, c.integer_scale, [&](Look look, const std::string& drawer) {
      EXPECT_NE(drawer.find("OpenGL"), std::string::npos) << drawer;
      by_gl[static_cast<std::size_t>(look)] = x.grab(x.find_window("retrace"));
    });
    shoot_each_look(server, RendererChoice::cpu, c.integer_scale, [&](Look look, const std::string& drawer) {
      EXPECT_NE(drawer.find("processor"), std::string::npos) << drawer;
      const Image shot = x.grab(x.find_window("retrace"));
      const Image& gl = by_gl[static_cast<std::size_t>(look)];
      ASSERT_EQ(shot.w, c.w);
      ASSERT_EQ(shot.h, c.h);
      ASSERT_EQ(gl.w, c.w);
      ASSERT_EQ(gl.h, c.h);
      int worst = 0;
      std::size_t off = 0, first_off = 0;
      for (std::size_t i = 0; i < shot.rgb.size(); ++i) {
        const int d = std::abs(int{shot.rgb[i]} - int{gl.rgb[i]});
        if (d > 1 && off++ == 0) first_off = i;
        worst = std::max(worst, d);
      }
      // The crt look amplifies its sampled level up to 1.6 times: where a
      // texture weight falls exactly between two 256ths (a column or two at
      // some sizes), the rasteriser's rounding of the coordinate decides it
      // and the result may be two levels off. Nowhere else.
      const bool crt = look == Look::crt;
      EXPECT_LE(worst, crt ? 2 : 1) << look_name(look);
      EXPECT_LE(off, crt ? shot.rgb.size() / 10000 : 0)
          << look_name(look) << ": " << off << " channels differ by more than a level, the first at ("
          << first_off / 3 % c.w << ", " << first_off / 3 / c.w << ")";
      std::printf("[ %s ] %s: the processor within %d level(s) of OpenGL\n", c.name, look_name(look), worst);
    });
  }
}

TEST(WindowLooks, AutoTakesTheProcessorWhereOpenGLIsDrawnInSoftware) {
  // Xvfb's OpenGL is Mesa's, drawn in software.
  Xvfb server(1024, 768);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  shoot_each_look(server, RendererChoice::automatic, false, [&](Look, const std::string& drawer) {
    EXPECT_EQ(drawer.rfind("the processor", 0), 0u) << drawer;
    EXPECT_NE(drawer.find("drawn in software"), std::string::npos) << drawer;
  });
}


TEST(WindowLooks, WithoutOpenGLTheWindowSaysSoOnceAndTheProcessorDrawsTheLooks) {
  // An X server without GLX: no OpenGL context can be made, even when asked
  // for by name.
  Xvfb server(1024, 768, {"-extension", "GLX"});
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  {
    testing::Retrace retrace({"--renderer", "gl"}, on_server(server));
    XConnection x(server.display());
    const unsigned long window = wait_for_window(x, retrace);
    ASSERT_NE(window, 0u) << retrace.error_text() << "; windows: " << x.describe_windows();
    interrupt(retrace);
    const std::string text = retrace.error_text();
    EXPECT_EQ(text.rfind("retrace: no OpenGL", 0), 0u) << text;
    EXPECT_NE(text.find("the processor draws the looks"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.find("\nretrace: interrupted")) << "one line, then the interrupt's: " << text;
  }
  XConnection x(server.display());
  shoot_each_look(server, RendererChoice::gl, false, [&](Look look, const std::string& drawer) {
    EXPECT_EQ(drawer.rfind("the processor", 0), 0u) << drawer;
    EXPECT_NE(drawer.find("no OpenGL"), std::string::npos) << drawer;
    // Drawn: the random picture's colours, not a blank window.
    const Image shot = x.grab(x.find_window("retrace"));
    ASSERT_EQ(shot.w, 1024);
    int lit_pixels = 0;
    for (int y = 0; y < shot.h; y += 16)
      for (int px = 0; px < shot.w; px += 16) lit_pixels += lit(shot.at(px, y));
    EXPECT_GT(lit_pixels, 64 * 48 / 4) << look_name(look);
  });
}

}  // namespace
}  // namespace retrace::window_test
namespace retrace::window_test {
namespace {

// The on-screen messages and the paused mark are drawn in the window where
// the player's layout puts them, as opaque boxes with the font's text.
TEST(WindowOverlays, ThePausedMarkAndAMessageAreWhereTheLayoutSays) {
  Xvfb server(1024, 768);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  testing::TempDir here;
  {
    // Says "look crt" again before each message goes, for longer than the
    // test looks: the message is up whenever the first picture comes.
    std::ofstream script(here.file("say.commands"));
    const auto again = std::chrono::duration<double>(Osd::message_time).count() / 2;
    for (int i = 0; i < 200; ++i) script << "look crt\nwait " << again << "\n";
  }
  testing::Retrace retrace({"--explore", "--start", "100", "--commands", here.file("say.commands")},
                           on_server(server));
  XConnection x(server.display());
  const unsigned long window = wait_for_window(x, retrace);
  ASSERT_NE(window, 0u) << retrace.error_text() << "; windows: " << x.describe_windows();
  PlayerState state;
  state.period = 100;
  state.last_period = show_last_period;
  state.paused_mark = true;
  state.messages = {"look crt"};
  const auto shows = [&](const Image& s) {
    const PlayerView view{s.w, s.h, text_unit(s.w, s.h)};
    const OverlayLayout layout = layout_overlays(view, overlay_content(state, 0, {}));
    if (!layout.has_paused_mark || !layout.has_messages) return false;
    return text_box_drawn(s, layout.paused_mark) && text_box_drawn(s, layout.messages);
  };
  const Image shot = screenshot_when(x, window, retrace, shows);
  EXPECT_TRUE(shows(shot)) << "no paused mark and message where the layout puts them";
  interrupt(retrace);
}

}  // namespace
}  // namespace retrace::window_test

#endif
