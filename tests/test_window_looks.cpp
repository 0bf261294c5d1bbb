// The looks as a real window under Xvfb shows them: screenshots of
// build/retrace held against the show's own pictures of the same period,
// scaled on the CPU; the fallback to SDL's renderer; overlays.
#ifdef RETRACE_WINDOW
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>

#include "platform/screen_geometry.h"
#include "platform/screen_look.h"
#include "platform/sdl/sdl_window.h"
#include "tests/window_test_support.h"

namespace retrace::window_test {
namespace {

// The boot sequence ends with period 2,435; its pictures stand still for up
// to 80 periods at a time, long enough to catch in a screenshot.
constexpr std::uint32_t boot_last = 2435;

const ShowPictures& boot_pictures() {
  static const ShowPictures pictures(boot_last);
  return pictures;
}

bool lit(const std::uint8_t* rgb) { return std::max({rgb[0], rgb[1], rgb[2]}) >= 128; }
bool dark(const std::uint8_t* rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }

std::size_t lit_count(const ShowPictures::Stretch& s) {
  std::size_t n = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) n += lit(s.rgb(x, y));
  return n;
}

// The screen pixel at the middle of picture pixel (x, y) inside `r`, along
// each axis: wholly inside that picture pixel at every scale of 2 or more.
int middle(int index, int length, int pixels) {
  return static_cast<int>((2 * std::int64_t{index} + 1) * length / (2 * pixels));
}

// The boot picture a screenshot shows: the stretch whose lit pixels are lit
// at the middles of the picture's pixels, and only those. `sample` reads
// the screenshot at the middle of picture pixel (x, y).
template <class Sample>
const ShowPictures::Stretch* shown_stretch(Sample&& sample) {
  for (const ShowPictures::Stretch& s : boot_pictures().stretches()) {
    // A picture with some text on it: an empty screen would match any dark
    // one, and a few words give few rows and columns to measure.
    if (lit_count(s) < 1000) continue;
    bool same = true;
    for (int y = 0; y < 200 && same; ++y)
      for (int x = 0; x < 320 && same; ++x) same = lit(s.rgb(x, y)) == sample(x, y);
    if (same) return &s;
  }
  return nullptr;
}

// Screenshots until one shows a lit boot picture that `identify` names.
template <class Identify>
std::pair<Image, const ShowPictures::Stretch*> catch_boot_picture(XConnection& x, unsigned long window,
                                                                  testing::Retrace& retrace, Identify&& identify) {
  const auto until = Clock::now() + 60s;
  while (retrace.running() && Clock::now() < until) {
    std::this_thread::sleep_for(150ms);
    Image shot = x.grab(window);
    if (shot.w == 0) continue;
    if (const ShowPictures::Stretch* s = identify(shot); s != nullptr) return {std::move(shot), s};
  }
  return {};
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

// A boot picture caught in a window of the sharp or pixels look: every
// picture pixel's middle shows that pixel's own colour.
std::pair<Image, const ShowPictures::Stretch*> catch_exact_look(XConnection& x, unsigned long window,
                                                                testing::Retrace& retrace) {
  return catch_boot_picture(x, window, retrace, [&](const Image& shot) -> const ShowPictures::Stretch* {
    const ScreenRect r = picture_rect(shot.w, shot.h, false);
    const auto sample = [&](int px, int py) {
      return lit(shot.at(r.x + middle(px, r.w, 320), r.y + middle(py, r.h, 200)));
    };
    return shown_stretch(sample);
  });
}

struct WindowCase {
  const char* name;
  int screen_w, screen_h;
  bool fullscreen;
  int window_w, window_h;  // what the window then is
};

// The default window on a desktop with room for it, and fullscreen at the
// most common monitor size.
constexpr WindowCase window_cases[] = {
    {"default window", 1024, 768, false, 960, 720},
    {"fullscreen 1920x1080", 1920, 1080, true, 1920, 1080},
};

std::vector<std::string> look_args(const WindowCase& c, const char* look) {
  std::vector<std::string> args = {"--look", look};
  if (c.fullscreen) args.push_back("--fullscreen");
  return args;
}

TEST(WindowLooks, SharpMatchesTheCpuScalingAndEveryRowAndColumnIsEven) {
  for (const WindowCase& c : window_cases) {
    SCOPED_TRACE(c.name);
    Xvfb server(c.screen_w, c.screen_h);
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    testing::Retrace retrace(look_args(c, "sharp"), on_server(server));
    XConnection x(server.display());
    const unsigned long window = wait_for_window(x, retrace);
    ASSERT_NE(window, 0u) << retrace.error_text();
    auto [shot, picture] = catch_exact_look(x, window, retrace);
    ASSERT_NE(picture, nullptr) << "no boot picture caught: " << retrace.error_text();
    ASSERT_EQ(shot.w, c.window_w);
    ASSERT_EQ(shot.h, c.window_h);
    // The OpenGL path, not the fallback.
    EXPECT_EQ(retrace.error_text().find("SDL's renderer"), std::string::npos) << retrace.error_text();

    const Image expected = sharp_on_cpu(*picture, shot.w, shot.h, false);
    int worst = 0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < shot.rgb.size(); ++i) {
      const int d = std::abs(int{shot.rgb[i]} - int{expected.rgb[i]});
      worst = std::max(worst, d);
      off += d > 1;
    }
    EXPECT_LE(worst, 1) << off << " channels differ by more than a level (periods " << picture->first << "-"
                        << picture->last << ")";

    const Evenness e = measure_evenness(shot, *picture, picture_rect(shot.w, shot.h, false));
    EXPECT_GE(e.rows, 50);
    EXPECT_GE(e.columns, 10);
    EXPECT_LE(e.worst, 0.35) << e.rows << " rows and " << e.columns << " columns measured";
    std::printf("[ %s ] sharp: periods %u-%u, largest difference %d level(s), evenness within %.3f screen pixels "
                "(%d rows, %d columns)\n",
                c.name, picture->first, picture->last, worst, e.worst, e.rows, e.columns);
    interrupt(retrace);
  }
}

TEST(WindowLooks, PixelsGiveRowsOfTwoSizesWhereTheScaleIsFractional) {
  // The measure above, on the look that is uneven by design: it must see it.
  const WindowCase& c = window_cases[0];  // 3.6 screen rows a picture row
  Xvfb server(c.screen_w, c.screen_h);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  testing::Retrace retrace(look_args(c, "pixels"), on_server(server));
  XConnection x(server.display());
  const unsigned long window = wait_for_window(x, retrace);
  ASSERT_NE(window, 0u) << retrace.error_text();
  auto [shot, picture] = catch_exact_look(x, window, retrace);
  ASSERT_NE(picture, nullptr) << retrace.error_text();
  const Evenness e = measure_evenness(shot, *picture, picture_rect(shot.w, shot.h, false));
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

// A boot picture caught in a window of the crt look: lit where the picture
// is, at the middle of either of a picture row's two beam lines.
std::pair<Image, const ShowPictures::Stretch*> catch_crt(XConnection& x, unsigned long window,
                                                         testing::Retrace& retrace) {
  return catch_boot_picture(x, window, retrace, [&](const Image& shot) -> const ShowPictures::Stretch* {
    const ScreenRect r = picture_rect(shot.w, shot.h, false);
    const auto sample = [&](int px, int py) {
      const int sx = r.x + middle(px, r.w, 320);
      const int upper = r.y + middle(2 * py, r.h, 400), lower = r.y + middle(2 * py + 1, r.h, 400);
      return lit(shot.at(sx, upper)) || lit(shot.at(sx, lower));
    };
    return shown_stretch(sample);
  });
}

struct CrtCase {
  const char* name;
  int screen_w, screen_h;
  bool lines;  // screen pixels enough for 400 lines to show
};

// The strength of k cycles down a profile, and the strongest of the
// frequencies around it.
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
  // All at once: the lines are looked for in the sine warp, which the show
  // reaches after its 35 s of boot screen.
  struct Run {
    std::unique_ptr<Xvfb> server;
    std::unique_ptr<testing::Retrace> retrace;
    std::unique_ptr<XConnection> x;
    unsigned long window = 0;
  };
  std::vector<Run> runs;
  const auto started = Clock::now();
  for (const CrtCase& c : cases) {
    Run& run = runs.emplace_back();
    run.server = std::make_unique<Xvfb>(c.screen_w, c.screen_h);
    if (!run.server->running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    run.retrace = std::make_unique<testing::Retrace>(std::vector<std::string>{"--look", "crt", "--fullscreen"},
                                                     on_server(*run.server));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Run& run = runs[i];
    run.x = std::make_unique<XConnection>(run.server->display());
    run.window = wait_for_window(*run.x, *run.retrace);
    ASSERT_NE(run.window, 0u) << run.retrace->error_text();

    // About as bright as the sharp look of the same boot picture.
    auto [shot, picture] = catch_crt(*run.x, run.window, *run.retrace);
    ASSERT_NE(picture, nullptr) << run.retrace->error_text();
    const ScreenRect r = picture_rect(shot.w, shot.h, false);
    const double crt = mean_level(shot, r);
    const double sharp = mean_level(sharp_on_cpu(*picture, shot.w, shot.h, false), r);
    EXPECT_NEAR(crt / sharp, 1.0, 0.1) << "crt " << crt << ", sharp " << sharp;
    std::printf("[ %s ] crt: periods %u-%u, mean level %.2f against the sharp look's %.2f\n", cases[i].name,
                picture->first, picture->last, crt, sharp);
  }
  // Timeline frames 5 to 605, periods 2,440 to 3,040 (34.9 s to 43.4 s).
  std::this_thread::sleep_until(started + 38500ms);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Run& run = runs[i];
    const Image shot = run.x->grab(run.window);
    ASSERT_GT(shot.w, 0);
    const ScreenRect r = picture_rect(shot.w, shot.h, false);
    // The letterbox's black bands aside: picture rows 20 to 179, 320 beam
    // lines (and where they would fold to on too few pixels).
    const ScreenRect lit{r.x, r.y + r.h / 10, r.w, r.h * 8 / 10};
    const std::vector<double> profile = row_profile(shot, lit);
    const auto [lines, around] = peak_and_around(profile, 320);
    const auto [folded, around_folded] = peak_and_around(profile, lit.h - 320);
    if (cases[i].lines) {
      EXPECT_GT(lines, 4 * around) << "the lines: " << lines << ", the strongest nearby: " << around;
    } else {
      EXPECT_LT(lines, 2 * around) << "no lines where there is no room for them";
      EXPECT_LT(folded, 2 * around_folded) << "no moiré";
    }
    std::printf("[ %s ] crt in the warp: 400-line strength %.1f, the strongest nearby %.1f\n", cases[i].name, lines,
                around);
    interrupt(*run.retrace);
  }
}

TEST(WindowLooks, WithoutOpenGLTheWindowSaysSoOnceAndSharpStaysEven) {
  // An X server without GLX: no OpenGL context can be made.
  const WindowCase& c = window_cases[0];
  Xvfb server(c.screen_w, c.screen_h, {"-extension", "GLX"});
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  testing::Retrace retrace(look_args(c, "sharp"), on_server(server));
  XConnection x(server.display());
  const unsigned long window = wait_for_window(x, retrace);
  ASSERT_NE(window, 0u) << retrace.error_text();
  auto [shot, picture] = catch_exact_look(x, window, retrace);
  ASSERT_NE(picture, nullptr) << retrace.error_text();
  const std::string text = retrace.error_text();
  EXPECT_EQ(text.rfind("retrace: ", 0), 0u) << text;
  EXPECT_NE(text.find("SDL's renderer"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line: " << text;
  const Evenness e = measure_evenness(shot, *picture, picture_rect(shot.w, shot.h, false));
  EXPECT_GE(e.rows, 50);
  EXPECT_LE(e.worst, 0.35);
  interrupt(retrace);
}

// Overlays, drawn by an SdlWindow in a child process (SDL and the GL driver
// then live and die there) over a picture of one colour.
class Overlays : public ::testing::TestWithParam<bool> {};

struct OverlayReport {
  std::uint64_t uploads_first = 0, uploads_same = 0, uploads_changed = 0;
  int w = 0, h = 0;
};

TEST_P(Overlays, AreBlendedInOrderOneToOneAndUploadedOnlyWhenChanged) {
  const bool sdl_renderer = GetParam();
  Xvfb server(1024, 768);
  if (!server.running()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(to_child[1]);
    close(to_parent[0]);
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    FrameMailbox mailbox;
    SdlWindow window;
    if (sdl_renderer) window.use_sdl_renderer();
    std::string error;
    if (!window.open(false, mailbox, error)) _exit(2);
    // The picture: every pixel colour 0, dark blue.
    std::vector<std::uint8_t> pixels(64000, 0), dac(768, 0);
    dac[2] = 32;
    PeriodImage image;
    image.pixels = pixels.data();
    image.dac = dac.data();
    mailbox.period_image(image);
    // Opaque red under half-transparent green, overlapping.
    std::vector<std::uint8_t> red(40 * 30 * 4), green(40 * 30 * 4);
    for (int i = 0; i < 40 * 30; ++i) {
      std::memcpy(&red[i * 4], "\xFF\x00\x00\xFF", 4);
      std::memcpy(&green[i * 4], "\x00\xFF\x00\x80", 4);
    }
    const auto pump = [&] {
      for (int i = 0; i < 5; ++i) window.pump(20);
    };
    OverlayReport report;
    window.drawable_size(report.w, report.h);
    window.set_overlays({{10, 20, 40, 30, red.data(), 1}, {30, 30, 40, 30, green.data(), 2}});
    pump();
    report.uploads_first = window.overlay_uploads();
    char go = 0;
    [[maybe_unused]] auto n = write(to_parent[1], &report, sizeof report);
    n = read(to_child[0], &go, 1);  // the parent has its screenshot
    window.set_overlays({{10, 20, 40, 30, red.data(), 1}, {30, 30, 40, 30, green.data(), 2}});
    mailbox.period_image(image);
    pump();
    report.uploads_same = window.overlay_uploads();
    for (int i = 0; i < 40 * 30; ++i) green[i * 4 + 3] = 0xFF;  // now opaque: new pixels, new serial
    window.set_overlays({{10, 20, 40, 30, red.data(), 1}, {30, 30, 40, 30, green.data(), 3}});
    pump();
    report.uploads_changed = window.overlay_uploads();
    n = write(to_parent[1], &report, sizeof report);
    n = read(to_child[0], &go, 1);
    _exit(0);  // without SDL's and the driver's exit work, which the parent does not need
  }
  close(to_child[0]);
  close(to_parent[1]);
  OverlayReport report;
  pollfd p{to_parent[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 30000), 1) << "the window did not open";
  ASSERT_EQ(read(to_parent[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
  XConnection x(server.display());
  const unsigned long window = x.find_window("retrace");
  ASSERT_NE(window, 0u);
  const Image shot = x.grab(window);
  ASSERT_EQ(shot.w, report.w);
  const auto expect_colour = [&](int px, int py, int r, int g, int b, const char* what) {
    const std::uint8_t* c = shot.at(px, py);
    EXPECT_NEAR(c[0], r, 1) << what;
    EXPECT_NEAR(c[1], g, 1) << what;
    EXPECT_NEAR(c[2], b, 1) << what;
  };
  const int blue = level_to_8bit(32);
  expect_colour(5, 5, 0, 0, blue, "the picture's colour 0 outside the overlays");
  expect_colour(10, 20, 255, 0, 0, "red's first pixel");
  expect_colour(49, 49, 255 * 127 / 255, 128, 0, "green half over red: the later overlay on top");
  expect_colour(69, 59, 0, 128, blue * 127 / 255, "green's last pixel half over the picture");
  expect_colour(70, 59, 0, 0, blue, "one past green");
  expect_colour(29, 29, 255, 0, 0, "red just outside green");
  EXPECT_EQ(report.uploads_first, 2u);
  char go = 1;
  ASSERT_EQ(write(to_child[1], &go, 1), 1);
  ASSERT_EQ(poll(&p, 1, 30000), 1);
  ASSERT_EQ(read(to_parent[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
  EXPECT_EQ(report.uploads_same, 2u) << "the same serials again: nothing uploaded";
  EXPECT_EQ(report.uploads_changed, 3u) << "one new serial: one upload";
  ASSERT_EQ(write(to_child[1], &go, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(BothPresenters, Overlays, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SdlRenderer" : "OpenGL"; });

}  // namespace
}  // namespace retrace::window_test
#endif
