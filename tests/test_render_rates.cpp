// Renders at a rate of their own (--fps): what a display of that rate shows.
// Under even, frame k is period A + floor(k x 70 / rate) exactly; under
// blend, the periods within [k / rate, (k + 1) / rate) mixed in linear
// light, each by the time it covers; as many frames as the periods' time at
// the rate, rounded up. Held against the raw stream of the same periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>

#include "test_capture_support.h"
#include "test_png_reader.h"
#include "test_video_decoder.h"
#include "tests/linear_light_reference.h"

namespace retrace {
namespace {

using testing::decode_video;
using testing::same_rational;
using testing::TempDir;

struct Rate {
  const char* text;
  std::int64_t num, den;
};

// The frames `periods` periods make at the rate: their time, rounded up.
std::size_t frames_for(std::size_t periods, const Rate& r) {
  const std::int64_t whole = static_cast<std::int64_t>(periods) * r.num, per = 70 * r.den;
  return static_cast<std::size_t>((whole + per - 1) / per);
}

// Frame k's periods, from the first of the range (0), with their shares of
// its time: [k / rate, (k + 1) / rate) against [p / 70, (p + 1) / 70),
// worked out in whole units of 1 / (70 x num) s. A frame that reaches past
// the last period holds the last.
std::map<std::uint32_t, double> frame_shares(std::size_t k, const Rate& r, std::uint32_t last) {
  const std::int64_t unit_per_period = r.num, unit_per_frame = 70 * r.den;
  const std::int64_t begin = static_cast<std::int64_t>(k) * unit_per_frame, end = begin + unit_per_frame;
  std::map<std::uint32_t, double> shares;
  for (std::int64_t p = begin / unit_per_period; p * unit_per_period < end; ++p) {
    const std::int64_t from = std::max(begin, p * unit_per_period), to = std::min(end, (p + 1) * unit_per_period);
    if (to > from) shares[static_cast<std::uint32_t>(std::min<std::int64_t>(p, last))] +=
        static_cast<double>(to - from) / static_cast<double>(unit_per_frame);
  }
  return shares;
}

std::string range_text(std::uint32_t first, std::uint32_t last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

// A stretch of the timeline where every period moves (the warp).
constexpr std::uint32_t first = 2600, last = 2700;

TEST(RenderRates, AnMkvAt60UnderEvenIsEachFramesPeriodExactly) {
  TempDir dir;
  const testing::RawStream raw(dir, first, last);
  ASSERT_TRUE(raw.whole());
  const std::string path = dir.file("even.mkv");
  ASSERT_EQ(testing::run_retrace({"--quiet", "--fps", "60", "--periods", range_text(first, last), "--render", path}), 0);
  const auto video = decode_video(path);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_EQ(video.codec, AV_CODEC_ID_FFV1);
  EXPECT_TRUE(same_rational(video.avg_frame_rate, 60, 1)) << video.avg_frame_rate.num << "/" << video.avg_frame_rate.den;
  const Rate rate{"60", 60, 1};
  ASSERT_EQ(video.frames.size(), frames_for(last - first + 1, rate)) << "101 periods: 86.6 frames' time";
  for (std::size_t k = 0; k < video.frames.size(); ++k) {
    const std::uint32_t period = first + static_cast<std::uint32_t>(k * 70 / 60);
    const auto record = raw.period(period);
    for (std::size_t i = 0; i < 64000; ++i) {
      const auto rgb = record.rgb(i);
      for (std::size_t c = 0; c < 3; ++c)
        ASSERT_EQ(video.frames[k][3 * i + c], rgb[c]) << "frame " << k << " (period " << period << ") pixel " << i;
    }
  }
}

TEST(RenderRates, AnMkvAt60UnderBlendIsWithinALevelOfTheLinearLightMix) {
  TempDir dir;
  const testing::RawStream raw(dir, first, last);
  ASSERT_TRUE(raw.whole());
  const std::string path = dir.file("blend.mkv");
  ASSERT_EQ(testing::run_retrace({"--quiet", "--fps", "60", "--sync", "blend", "--periods", range_text(first, last),
                                  "--render", path}),
            0);
  const auto video = decode_video(path);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_EQ(video.pix_fmt, AV_PIX_FMT_BGR0) << "RGB, lossless";
  const Rate rate{"60", 60, 1};
  ASSERT_EQ(video.frames.size(), frames_for(last - first + 1, rate));
  int worst = 0;
  std::size_t mixed = 0;
  for (std::size_t k = 0; k < video.frames.size(); ++k) {
    const auto shares = frame_shares(k, rate, last - first);
    mixed += shares.size() > 1;
    for (std::size_t i = 0; i < 64000; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        double light = 0;
        for (const auto& [p, share] : shares) light += share * testing::srgb_decoded(raw.period(first + p).rgb(i)[c]);
        const int d = std::abs(video.frames[k][3 * i + c] - testing::srgb_encoded(light));
        ASSERT_LE(d, 1) << "frame " << k << " pixel " << i << " channel " << c;
        worst = std::max(worst, d);
      }
    }
  }
  EXPECT_GE(mixed, video.frames.size() * 3 / 4) << "most frames take two periods at 60 fps";
  std::printf("[ blend at 60 fps ] %zu frames, %zu of them mixes, within %d level(s) of the mix in linear light\n",
              video.frames.size(), mixed, worst);
}

TEST(RenderRates, EveryRateHasItsFrameCountAndRate) {
  TempDir dir;
  constexpr std::uint32_t from = 2600, to = 2669;  // one second
  const testing::RawStream raw(dir, from, to);
  const Rate rates[] = {{"24", 24, 1}, {"50", 50, 1}, {"59.94", 60000, 1001}, {"35", 35, 1}, {"70", 70, 1}};
  for (const Rate& r : rates) {
    for (const char* sync : {"even", "blend"}) {
      SCOPED_TRACE(std::string(r.text) + " fps, " + sync);
      const std::string path = dir.file("rate.mkv");
      ASSERT_EQ(testing::run_retrace({"--quiet", "--fps", r.text, "--sync", sync, "--periods", range_text(from, to),
                                      "--render", path}),
                0);
      const auto video = decode_video(path);
      ASSERT_TRUE(video.ok) << video.error;
      // Matroska keeps a frame's time in whole nanoseconds and the frames'
      // times in milliseconds: the rate read back is 60000/1001 only to
      // within what those hold.
      const double hz = static_cast<double>(r.num) / static_cast<double>(r.den);
      EXPECT_NEAR(av_q2d(video.r_frame_rate), hz, 1e-4) << video.r_frame_rate.num << "/" << video.r_frame_rate.den;
      EXPECT_NEAR(av_q2d(video.avg_frame_rate), hz, 1e-4);
      ASSERT_EQ(video.frames.size(), frames_for(to - from + 1, r));
      // At 70 and 35 each frame is a period (every one, every second one),
      // blend or not: a whole multiple.
      if (r.num == 70 || r.num == 35) {
        for (std::size_t k = 0; k < video.frames.size(); ++k) {
          const auto record = raw.period(from + static_cast<std::uint32_t>(k * 70 / r.num));
          for (std::size_t i = 0; i < 64000; i += 97)
            for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(video.frames[k][3 * i + c], record.rgb(i)[c]) << "frame " << k;
        }
      }
      std::filesystem::remove(path);
    }
  }
}

TEST(RenderRates, AnMp4At60ForVideoSites) {
  TempDir dir;
  const std::string path = dir.file("share.mp4");
  ASSERT_EQ(testing::run_retrace({"--quiet", "--fps", "60", "--sync", "blend", "--scale", "2", "--periods",
                                  range_text(first, last), "--render", path}),
            0);
  const auto video = decode_video(path);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
  EXPECT_EQ(video.pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_TRUE(same_rational(video.avg_frame_rate, 60, 1));
  EXPECT_TRUE(same_rational(video.stream_sar, 5, 6)) << "still shown 4:3";
  EXPECT_EQ(video.frames.size(), frames_for(last - first + 1, Rate{"60", 60, 1}));
}

TEST(RenderRates, APngSequenceIsNumberedByFrameIndexedUnderEvenRgbUnderBlend) {
  TempDir dir;
  constexpr std::uint32_t from = 2600, to = 2613;  // 14 periods: 12 frames at 60
  const testing::RawStream raw(dir, from, to);
  for (const char* sync : {"even", "blend"}) {
    SCOPED_TRACE(sync);
    const std::string pattern = dir.file(std::string(sync) + "%03d.png");
    ASSERT_EQ(testing::run_retrace({"--quiet", "--fps", "60", "--sync", sync, "--periods", range_text(from, to),
                                    "--render", pattern}),
              0);
    const bool blend = std::string(sync) == "blend";
    for (std::size_t k = 0; k < 13; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%03zu.png", sync, k);
      const testing::PngContents png = testing::read_png(dir.file(name));
      if (k == 12) {
        EXPECT_FALSE(png.ok) << "12 frames, numbered 0 to 11";
        continue;
      }
      ASSERT_TRUE(png.ok) << name;
      ASSERT_EQ(png.width, 320u);
      EXPECT_EQ(png.color_type, blend ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE) << name;
      EXPECT_TRUE(png.has_phys && png.per_unit_x == 6 && png.per_unit_y == 5) << "5:6 pixels";
      const auto record = raw.period(from + static_cast<std::uint32_t>(k * 70 / 60));
      if (!blend) {
        ASSERT_EQ(png.indices.size(), 64000u);
        for (std::size_t i = 0; i < 64000; ++i) ASSERT_EQ(png.indices[i], record.pixels[i]) << name << " pixel " << i;
      } else if (frame_shares(k, Rate{"60", 60, 1}, to - from).size() == 1) {
        // A frame within one period is that period's colours exactly.
        ASSERT_EQ(png.rgb.size(), 64000u * 3);
        for (std::size_t i = 0; i < 64000; ++i)
          for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(png.rgb[3 * i + c], record.rgb(i)[c]) << name << " pixel " << i;
      }
    }
  }
}

TEST(RenderRates, WithoutFpsARenderIsStillOneFramePerPeriodAt70) {
  // --sync alone changes nothing of a 70 Hz render: a whole multiple.
  TempDir dir;
  const std::string plain = dir.file("plain.mkv"), synced = dir.file("synced.mkv");
  ASSERT_EQ(testing::run_retrace({"--quiet", "--periods", "2600-2620", "--render", plain}), 0);
  ASSERT_EQ(testing::run_retrace({"--quiet", "--sync", "blend", "--periods", "2600-2620", "--render", synced}), 0);
  const auto a = decode_video(plain), b = decode_video(synced);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_TRUE(same_rational(b.avg_frame_rate, 70, 1));
  EXPECT_EQ(a.frames, b.frames);
}

}  // namespace
}  // namespace retrace
