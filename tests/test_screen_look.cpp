// The looks' arithmetic: where the picture goes on a screen, whole-number
// scaling, the sharp look's shares, the crt look's glow, and the names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "looks/crt_picture.h"
#include "platform/screen_geometry.h"
#include "platform/screen_look.h"
#include "tests/test_capture_support.h"

namespace retrace {
namespace {

// Screen sizes from the smallest 4:3 window to 8K, the common ones among them.
struct ScreenSize {
  int w, h;
};
constexpr ScreenSize screen_sizes[] = {
    {320, 240},   {400, 300},   {640, 400},   {640, 480},   {800, 600},   {960, 720},   {1024, 768},
    {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 1200}, {1680, 1050},
    {1920, 1080}, {1920, 1200}, {2560, 1080}, {2560, 1440}, {2560, 1600}, {3440, 1440}, {3840, 2160},
    {5120, 2880}, {7680, 4320},
};

TEST(SharpLook, EveryPictureRowAndColumnCoversItsEvenShare) {
  for (const ScreenSize& s : screen_sizes) {
    for (bool integer_scale : {false, true}) {
      const ScreenRect r = picture_rect(s.w, s.h, integer_scale);
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (integer_scale ? " integer" : ""));
      for (const auto& [pixels, screen] : {std::pair{320, r.w}, std::pair{200, r.h}}) {
        const std::vector<double> coverage = sharp_coverage(pixels, screen);
        ASSERT_EQ(coverage.size(), static_cast<std::size_t>(pixels));
        const double even = static_cast<double>(screen) / pixels;
        for (int i = 0; i < pixels; ++i) {
          ASSERT_NEAR(coverage[static_cast<std::size_t>(i)], even, 1.0 / 64) << "picture pixel " << i << " of "
                                                                             << pixels;
        }
      }
    }
  }
}

TEST(SharpLook, SharesAreAreasOfTheSpan) {
  // Each screen pixel's shares add up to one, and no picture pixel past the
  // first and the next two gets any. Where the scale is whole, every screen
  // pixel lies within one picture pixel: hard pixels, nothing blended.
  for (const auto& [pixels, screen] : {std::pair{320, 960}, std::pair{200, 1080}, std::pair{200, 720},
                                       std::pair{320, 267}, std::pair{200, 120}, std::pair{320, 1440}}) {
    SCOPED_TRACE(std::to_string(pixels) + " on " + std::to_string(screen));
    for (int j = 0; j < screen; ++j) {
      const AxisTaps t = sharp_taps(pixels, screen, j);
      ASSERT_NEAR(t.share[0] + t.share[1] + t.share[2], 1.0, 1e-4) << j;  // single precision
      for (float share : t.share) ASSERT_GE(share, 0.0f) << j;
      // The first picture pixel is the one under the screen pixel's start.
      const double start = static_cast<double>(j) * pixels / screen;
      ASSERT_LE(std::abs(t.first + (t.share[0] == 0 ? 1 : 0) - std::floor(start + 1e-9)), 1) << j;
      if (screen % pixels == 0) {
        ASSERT_GE(std::max(t.share[0], t.share[1]), 1.0f - 1e-4f) << j;  // to single precision's rounding
      }
    }
  }
  // 3.6 screen rows a picture row: row 0 covers screen rows 0-2 and 0.6 of
  // row 3, row 1 the other 0.4 of it.
  const AxisTaps blended = sharp_taps(200, 720, 3);
  EXPECT_EQ(blended.first, 0);
  EXPECT_NEAR(blended.share[0], 0.6, 1e-5);
  EXPECT_NEAR(blended.share[1], 0.4, 1e-5);
}

TEST(IntegerScale, TakesTheLargestWholeMultipleThatFits) {
  for (const ScreenSize& s : screen_sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const int k = integer_scale_factor(s.w, s.h);
    ASSERT_GE(k, 1);
    const auto fits = [&](int m) { return m * 200 <= s.h && std::lround(m * 800 / 3.0) <= s.w; };
    EXPECT_TRUE(fits(k));
    EXPECT_FALSE(fits(k + 1));
    const ScreenRect r = integer_scale_rect(s.w, s.h);
    EXPECT_EQ(r.h, 200 * k);
    EXPECT_LE(std::abs(3 * r.w - 4 * r.h), 2) << "4:3";
    EXPECT_LE(std::abs((s.w - r.w - r.x) - r.x), 1) << "centred across";
    EXPECT_LE(std::abs((s.h - r.h - r.y) - r.y), 1) << "centred down";
  }
  const struct {
    int w, h, k;
  } cases[] = {
      {960, 720, 3}, {1920, 1080, 5}, {1366, 768, 3}, {1280, 720, 3}, {3840, 2160, 10}, {800, 600, 3},
      {800, 400, 2},    // as tall as two multiples
      {500, 1000, 1},   // width decides: 2x would be 533 wide
      {267, 200, 1},    // 1x just fits
      {266, 200, 0},    // not even 1x
      {320, 199, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(integer_scale_factor(c.w, c.h), c.k) << c.w << "x" << c.h;
  // Below 1x there is no multiple to keep: the picture shrinks as in the
  // ordinary 4:3 rectangle rather than being cut.
  EXPECT_EQ(integer_scale_rect(266, 200), letterbox_rect(266, 200));
  EXPECT_EQ(integer_scale_rect(0, 0), ScreenRect{});
  EXPECT_EQ(integer_scale_rect(1920, 1080), (ScreenRect{293, 40, 1333, 1000}));
}

TEST(CrtPicture, GlowSpreadsLightAndKeepsTheMeanLevel) {
  std::vector<std::uint8_t> picture(64000 * 4, 0), out(64000 * 4, 0);
  const auto at = [](std::vector<std::uint8_t>& image, int x, int y) { return &image[(y * 320 + x) * 4]; };
  // One bright pixel on black: some of its light lands around it, none far
  // away, and it keeps most of its own.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) at(picture, x, y)[3] = 255;
  std::memset(at(picture, 100, 60), 255, 3);
  make_crt_picture(picture.data(), out.data());
  EXPECT_GE(at(out, 100, 60)[0], 255 * (256 - crt_glow_share) / 256);
  EXPECT_GT(at(out, 102, 61)[0], 0) << "glow beside it";
  EXPECT_EQ(at(out, 110, 60)[0], 0) << "no glow ten pixels away";
  EXPECT_EQ(at(out, 100, 70)[0], 0);
  EXPECT_EQ(at(out, 100, 60)[3], 255) << "alpha stays opaque";
  // A flat picture stays flat; a busy one keeps its mean level.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = i % 4 == 3 ? 255 : 77;
  make_crt_picture(picture.data(), out.data());
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], picture[i]) << i;
  std::mt19937 random(17);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = i % 4 == 3 ? 255 : random() % 2 * 255;
  make_crt_picture(picture.data(), out.data());
  const double before = std::accumulate(picture.begin(), picture.end(), 0.0);
  const double after = std::accumulate(out.begin(), out.end(), 0.0);
  EXPECT_NEAR(after / before, 1.0, 0.01);
}

TEST(Looks, NamesGoBothWaysAndTheCycleVisitsEveryLook) {
  for (Look look : all_looks) {
    Look found = Look::crt;
    ASSERT_TRUE(find_look(look_name(look), found)) << look_name(look);
    EXPECT_EQ(found, look);
    EXPECT_NE(std::string(look_names).find(look_name(look)), std::string::npos);
  }
  Look look = Look::sharp;
  for (const char* bad : {"", "Sharp", "crt ", "bogus"}) EXPECT_FALSE(find_look(bad, look)) << bad;
  Look l = Look::sharp;
  std::vector<Look> seen;
  for (std::size_t i = 0; i < all_looks.size(); ++i, l = next_look(l)) seen.push_back(l);
  EXPECT_EQ(l, Look::sharp) << "back to the first";
  std::sort(seen.begin(), seen.end());
  EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << "each once";
}

#ifndef _WIN32  // runs bash
TEST(Looks, AnUnknownLookIsAOneLineErrorNamingTheLooksThenWhereTheHelpIsAndStatusTwo) {
  testing::TempDir dir;
  const std::string err = dir.file("err");
  EXPECT_EQ(testing::run_shell("\"$RETRACE\" --look bogus 2>" + err), 2);
  const auto bytes = testing::read_file(err);
  const std::string text(bytes.begin(), bytes.end());
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(first, "retrace: --look needs one of sharp, pixels, crt, not 'bogus'");
  EXPECT_EQ(text.substr(first.size() + 1), usage_hint);
}
#endif

}  // namespace
}  // namespace retrace
