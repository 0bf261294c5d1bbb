/*
 * The chosen video stream's packets go to the decoder one at a time, and the decoder is drained
 * after each. Frames that come out are converted to packed RGB24 and appended with their time and
 * pixel aspect ratio. Failures come back in the returned struct, not as exceptions.
 */
#pragma once
// Decodes a video file with the FFmpeg libraries into RGB frames and the
// stream facts the render tests check.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace retrace::testing {

// Entry i of the three vectors describes the same frame. If the decoder fails to open, the stream
// facts are already filled in although ok is false.
struct DecodedVideo {
  bool ok = false;
  std::string error;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0, height = 0;
  AVRational stream_sar{0, 1}, avg_frame_rate{0, 1}, r_frame_rate{0, 1};
  AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;
  AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
  std::vector<std::vector<std::uint8_t>> frames;  // red, green, blue per pixel, row-major
  std::vector<std::int64_t> frame_periods;        // each frame's time in 1/70 s
  std::vector<AVRational> frame_sar;
};

inline DecodedVideo decode_video(const std::string& path) {
  DecodedVideo out;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
    out.error = "cannot open";
    return out;
  }
  avformat_find_stream_info(input, nullptr);
  const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    out.error = "no video stream";
    avformat_close_input(&input);
    return out;
  }
  AVStream* stream = input->streams[index];
  out.codec = stream->codecpar->codec_id;
  out.width = stream->codecpar->width;
  out.height = stream->codecpar->height;
  out.stream_sar = stream->sample_aspect_ratio;
  out.avg_frame_rate = stream->avg_frame_rate;
  out.r_frame_rate = stream->r_frame_rate;
  out.pix_fmt = static_cast<AVPixelFormat>(stream->codecpar->format);
  out.colorspace = stream->codecpar->color_space;

  const AVCodec* codec = avcodec_find_decoder(out.codec);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, stream->codecpar);
  // One thread rules out frame threading and the output delay it adds.
  decoder->thread_count = 1;
  if (avcodec_open2(decoder, codec, nullptr) < 0) {
    out.error = "cannot open the decoder";
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return out;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* to_rgb = nullptr;
  // Any nonzero result ends the loop: the decoder needs another packet, is fully drained, or has
  // failed.
  auto take_frames = [&]() {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      // The context is rebuilt only when size or format changes. Input and output sizes match, so
      // the picture itself is not resized.
      to_rgb = sws_getCachedContext(to_rgb, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_RGB24,
                                    SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
      // Without this swscale would apply its default matrix, not BT.709. Output is full range; 1
      // << 16 is 1.0 in 16.16 fixed point, leaving contrast and saturation unchanged.
      if (frame->colorspace == AVCOL_SPC_BT709) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(to_rgb, bt709, frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, bt709, 1, 0,
                                 1 << 16, 1 << 16);
      }
      std::vector<std::uint8_t> rgb(std::size_t(frame->width) * std::size_t(frame->height) * 3);
      std::uint8_t* planes[1] = {rgb.data()};
      const int strides[1] = {frame->width * 3};
      sws_scale(to_rgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
      out.frames.push_back(std::move(rgb));
      // Rounds to the nearest period: a timestamp of 14 in a 1/1000 s time base is 0.98, so 1.
      out.frame_periods.push_back(av_rescale_q(frame->best_effort_timestamp, stream->time_base, AVRational{1, 70}));
      out.frame_sar.push_back(frame->sample_aspect_ratio);
    }
  };
  while (av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(decoder, packet);
      take_frames();
    }
    av_packet_unref(packet);
  }
  // A null packet starts the flush; without it, frames held for reordering would be lost.
  avcodec_send_packet(decoder, nullptr);
  take_frames();
  sws_freeContext(to_rgb);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  out.ok = true;
  return out;
}

// Cross-multiplies in 64 bits, so unreduced ratios match: 140/2 equals 70/1 because 140 * 1 == 2 *
// 70. A zero numerator or denominator in a, as in an unset rate, gives false.
inline bool same_rational(AVRational a, int num, int den) {
  return a.num != 0 && a.den != 0 && std::int64_t{a.num} * den == std::int64_t{a.den} * num;
}

}  // namespace retrace::testing
