#pragma once
// Writes the periods as a video at exactly 70 frames per second, one frame
// per display period, or at a rate of its own (--fps) the frames a display of
// that rate shows, with the 4:3 screen shape carried as a 5:6 sample aspect
// ratio so that players stretch the 320x200 picture correctly. A mix of
// periods (--sync blend) goes in as the RGB it is, in both formats.
//   .mkv: FFV1 in Matroska, RGB (bgr0), lossless: every frame decodes to the
//         period's palette colours exactly.
//   .mp4: H.264 (libx264) in MP4, yuv420p, constant quality, for sharing.
// With a scale above 1 each pixel becomes a square block first, which keeps
// the colour subsampling of H.264 from smearing single pixels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/frame_writer.h"
#include "run/options.h"
#include "run/output_format.h"
#include "capture/staged_file.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace retrace {

inline constexpr int video_frame_rate = 70;
inline constexpr int video_sar_num = 5, video_sar_den = 6;
inline constexpr int h264_crf = 12;
inline constexpr const char* h264_preset = "medium";

class VideoWriter : public FrameWriter {
 public:
  // `rate`: the frames a second, or not given: one per period, 70 a second.
  VideoWriter(std::string path, OutputFormat format, int scale, FrameRate rate = {});
  ~VideoWriter() override;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  bool open() override;
  bool write(const PeriodImage& image) override;
  bool write_frame(const RateFrame& frame) override;
  bool finish() override;
  void discard() override;
  const std::string& error() const override { return error_; }
  std::uint64_t bytes_written() const override { return bytes_; }

 private:
  bool fail(const std::string& what, int averror);
  bool fail(const std::string& what);
  bool encode(AVFrame* frame);  // nullptr drains the encoder
  // The picture, as bgr0 words of its 320x200 pixels: enlarged into the
  // frame, converted where the encoder takes YUV, and encoded.
  template <class PixelWord>
  bool put_picture(PixelWord&& word_at);
  void close_all();

  std::string path_;
  OutputFormat format_;
  int scale_;
  FrameRate rate_;
  StagedFile staged_;
  std::string error_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* to_yuv_ = nullptr;
  std::vector<std::uint32_t> rgb_;  // the enlarged picture as bgr0 words
  std::array<std::uint32_t, 256> words_{};
  std::uint32_t palette_version_ = 0;
  bool have_palette_ = false;
  bool header_written_ = false;
  int direct_fd_ = -1;  // the open device or pipe written directly
  std::int64_t next_pts_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace retrace
