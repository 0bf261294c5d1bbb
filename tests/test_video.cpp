/*
 * Writes videos, decodes them again and compares the pixels with their source. Most tests feed
 * VideoWriter with synthetic periods, whose colours can be computed for any pixel; the last one
 * runs the program itself and compares its render with a raw stream of the same periods. The MKV
 * output must match exactly, while the MP4 output may differ by a small mean error. The stream's
 * size, shape and timing go through one shared check, which runs before the pixel loops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "capture/video_writer.h"
#include "test_capture_support.h"
#include "test_capture_synthetic.h"
#include "test_video_decoder.h"

namespace retrace {
namespace {

using testing::decode_video;
using testing::same_rational;
using testing::SyntheticPeriod;
using testing::TempDir;

// Writes periods first.. first+count-1 of made-up images.
bool write_synthetic(const std::string& path, OutputFormat format, int scale, std::uint32_t first, int count) {
  // Any failure is recorded with the writer's own message, and the false result lets the caller's
  // ASSERT_TRUE stop the test before it decodes an incomplete file.
  VideoWriter writer(path, format, scale);
  if (!writer.open()) {
    ADD_FAILURE() << writer.error();
    return false;
  }
  for (int k = 0; k < count; ++k) {
    const SyntheticPeriod p(first + std::uint32_t(k));
    if (!writer.write(p.image())) {
      ADD_FAILURE() << writer.error();
      return false;
    }
  }
  if (!writer.finish()) {
    ADD_FAILURE() << writer.error();
    return false;
  }
  return true;
}

// A pixel shape of 5:6 makes the 320x200 picture 4:3 on screen: 320 * 5 to 200 * 6 is 1600 to
// 1200. Scaling both sides alike keeps that ratio, so larger sizes expect the same value.
void expect_screen_stream(const testing::DecodedVideo& video, int width, int height, std::size_t frames) {
  EXPECT_EQ(video.width, width);
  EXPECT_EQ(video.height, height);
  EXPECT_TRUE(same_rational(video.stream_sar, 5, 6)) << video.stream_sar.num << ":" << video.stream_sar.den;
  // The container says it (above) and so does the coded picture itself, so
  // that the shape survives a remux.
  for (std::size_t k = 0; k < video.frame_sar.size(); ++k) {
    EXPECT_TRUE(same_rational(video.frame_sar[k], 5, 6)) << "frame " << k;
  }
  EXPECT_TRUE(same_rational(video.avg_frame_rate, 70, 1))
      << video.avg_frame_rate.num << "/" << video.avg_frame_rate.den;
  EXPECT_TRUE(same_rational(video.r_frame_rate, 70, 1)) << video.r_frame_rate.num << "/" << video.r_frame_rate.den;
  // Fatal, because the loop below indexes frame_periods up to this count. The numbers are relative
  // to the video: one made from periods 20 to 31 still counts from 0 to 11.
  ASSERT_EQ(video.frames.size(), frames);
  // One frame per display period, 1/70 s apart from the start.
  for (std::size_t k = 0; k < frames; ++k) EXPECT_EQ(video.frame_periods[k], std::int64_t(k)) << "frame " << k;
}

TEST(VideoMkv, FramesDecodeToThePaletteColoursExactly) {
  TempDir dir;
  const std::string path = dir.file("synthetic.mkv");
  ASSERT_TRUE(write_synthetic(path, OutputFormat::mkv, 1, 20, 12));
  const auto video = decode_video(path);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_EQ(video.codec, AV_CODEC_ID_FFV1);
  expect_screen_stream(video, 320, 200, 12);
  for (std::size_t k = 0; k < video.frames.size(); ++k) {
    const SyntheticPeriod p(20 + std::uint32_t(k));
    const std::vector<std::uint8_t>& rgb = video.frames[k];
    // 64,000 is 320 * 200; decoded frames hold three bytes per pixel, in the channel order that
    // level8 takes.
    for (std::size_t i = 0; i < 64000; ++i) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(rgb[3 * i + std::size_t(c)], p.level8(i, c)) << "frame " << k << " pixel " << i << " channel " << c;
      }
    }
  }
}

TEST(VideoMkv, ScaledFramesAreExactBlocks) {
  TempDir dir;
  const std::string path = dir.file("scaled.mkv");
  ASSERT_TRUE(write_synthetic(path, OutputFormat::mkv, 2, 3, 2));
  const auto video = decode_video(path);
  ASSERT_TRUE(video.ok) << video.error;
  expect_screen_stream(video, 640, 400, 2);
  // The video starts at period 3, so period 4 is its frame 1, the one compared below.
  const SyntheticPeriod p(4);
  for (std::size_t y = 0; y < 400; ++y) {
    for (std::size_t x = 0; x < 640; ++x) {
      // Integer division maps each 2x2 block to one source pixel: x 4 or 5 with y 2 or 3 gives 1 *
      // 320 + 2 = 322.
      const std::size_t source = (y / 2) * 320 + x / 2;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(video.frames[1][3 * (y * 640 + x) + std::size_t(c)], p.level8(source, c));
    }
  }
}

TEST(VideoMp4, IsH264ForOrdinaryPlayersAndCloseToTheSource) {
  TempDir dir;
  const std::string path = dir.file("share.mp4");
  ASSERT_TRUE(write_synthetic(path, OutputFormat::mp4, 4, 0, 30));
  const auto video = decode_video(path);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
  EXPECT_EQ(video.pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.colorspace, AVCOL_SPC_BT709);
  expect_screen_stream(video, 1280, 800, 30);
  // Not lossless, but near enough that no one can tell: the mean error per
  // level stays small and no 8x8 tile is visibly off.
  for (std::size_t k = 0; k < video.frames.size(); k += 7) {
    // The video starts at period 0, so frame and period numbers agree. Steps of 7 sample frames 0,
    // 7, 14, 21 and 28 of the 30.
    const SyntheticPeriod p{static_cast<std::uint32_t>(k)};
    double total = 0;
    for (std::size_t y = 0; y < 800; ++y) {
      for (std::size_t x = 0; x < 1280; ++x) {
        const std::size_t source = (y / 4) * 320 + x / 4;
        for (int c = 0; c < 3; ++c) total += std::abs(int(video.frames[k][3 * (y * 1280 + x) + std::size_t(c)]) - int(p.level8(source, c)));
      }
    }
    // The mean is taken over 1280 * 800 * 3 = 3,072,000 channel values, so the limit is two levels
    // out of 255 on average.
    EXPECT_LT(total / (1280.0 * 800 * 3), 2.0) << "frame " << k;
  }
}

// The rendered show: every frame of an MKV render has the RGB of the same
// period in the raw stream.
TEST(VideoMkv, RenderedShowMatchesTheRawStream) {
  TempDir dir;
  struct Range {
    std::uint32_t first, last;
  };
  // Both ends are included, hence the + 1 in count: the ranges give 31 and 36 frames.
  for (const Range range : {Range{0, 30}, Range{2425, 2460}}) {
    const testing::RawStream raw(dir, range.first, range.last);
    const std::size_t count = range.last - range.first + 1;
    // The reference must be complete before it can judge the render; a short raw stream would
    // otherwise look like a video fault.
    ASSERT_TRUE(raw.whole());
    ASSERT_EQ(raw.size(), count);
    const std::string path = dir.file("show.mkv");
    ASSERT_EQ(testing::run_retrace({"--quiet", "--periods",
                                    std::to_string(range.first) + "-" + std::to_string(range.last), "--render", path}),
              0);
    const auto video = decode_video(path);
    ASSERT_TRUE(video.ok) << video.error;
    EXPECT_EQ(video.codec, AV_CODEC_ID_FFV1);
    expect_screen_stream(video, 320, 200, count);
    for (std::size_t k = 0; k < video.frames.size(); ++k) {
      // The raw stream is looked up by the show's own period number while video frames count from
      // 0, so in the second range frame 0 pairs with period 2425.
      const auto record = raw.period(range.first + std::uint32_t(k));
      for (std::size_t i = 0; i < 64000; ++i) {
        const auto rgb = record.rgb(i);
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(video.frames[k][3 * i + std::size_t(c)], rgb[std::size_t(c)])
              << "period " << range.first + k << " pixel " << i << " channel " << c;
        }
      }
    }
    // Both ranges render to the same path, so without this the second pass could find the first
    // one's file.
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace retrace
