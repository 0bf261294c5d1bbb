#include "capture/video_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include <filesystem>

#include "capture/file_calls.h"
#include "capture/palette.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace retrace {

namespace {

std::string av_message(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return text;
}

}  // namespace

VideoWriter::VideoWriter(std::string path, OutputFormat format, int scale, FrameRate rate)
    : path_(std::move(path)), format_(format), scale_(scale < 1 ? 1 : scale),
      rate_(rate.given() ? rate : FrameRate{video_frame_rate, 1}) {}

VideoWriter::~VideoWriter() { discard(); }

bool VideoWriter::fail(const std::string& what) {
  if (error_.empty()) error_ = path_ + ": " + what;
  return false;
}

bool VideoWriter::fail(const std::string& what, int averror) { return fail(what + ": " + av_message(averror)); }

bool VideoWriter::open() {
  const bool lossless = format_ == OutputFormat::mkv;
  // The libraries' own chatter (encoder statistics) would bury the progress
  // line; real failures come back as error codes and are reported here.
  av_log_set_level(AV_LOG_FATAL);
  const int fd = staged_.begin(path_);
  if (fd < 0) {
    error_ = staged_.error();
    return false;
  }
  // A file or device is opened again by name by the FFmpeg file layer; a
  // named pipe is used through the descriptor already open, since closing it
  // and opening it again would end the stream for its reader.
  struct stat st {};
  const bool pipe = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
  std::string url = staged_.path();
  if (pipe) {
    direct_fd_ = fd;
    url = "pipe:" + std::to_string(fd);
    if (!lossless) return fail("an MP4 file cannot go through a pipe (its index is written last); use .mkv");
  } else {
    close_file(fd);
  }
  const char* path = url.c_str();

  int ret = avformat_alloc_output_context2(&muxer_, nullptr, lossless ? "matroska" : "mp4", path);
  if (ret < 0) return fail("cannot set up the container", ret);
  // The same bytes from every render of the same periods, here and on any
  // other system: no random identifiers or dates in the container.
  muxer_->flags |= AVFMT_FLAG_BITEXACT;
  const AVCodec* codec = lossless ? avcodec_find_encoder(AV_CODEC_ID_FFV1) : avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) {
    return fail(lossless ? "the FFmpeg libraries here have no FFV1 encoder"
                         : "the FFmpeg libraries here have no H.264 encoder (libx264)");
  }
  encoder_ = avcodec_alloc_context3(codec);
  if (encoder_ == nullptr) return fail("out of memory");

  const AVRational period_time{static_cast<int>(rate_.den), static_cast<int>(rate_.num)};  // one frame
  const AVRational sar{video_sar_num, video_sar_den};
  encoder_->width = picture_width * scale_;
  encoder_->height = picture_height * scale_;
  encoder_->time_base = period_time;
  encoder_->framerate = AVRational{static_cast<int>(rate_.num), static_cast<int>(rate_.den)};
  encoder_->sample_aspect_ratio = sar;
  encoder_->gop_size = static_cast<int>(std::lround(rate_.hz()));  // a key frame every second, for seeking
  AVDictionary* codec_options = nullptr;
  if (lossless) {
    // RGB stays RGB: FFV1 codes it losslessly through its reversible colour
    // transform. Version 3 stores the aspect ratio and allows slice threads.
    encoder_->pix_fmt = AV_PIX_FMT_BGR0;
    encoder_->level = 3;
    encoder_->slices = 16;  // more slices keep more threads busy on a small picture
    encoder_->thread_count = 0;
    encoder_->thread_type = FF_THREAD_SLICE;
    av_dict_set(&codec_options, "coder", "range_def", 0);
    av_dict_set(&codec_options, "slicecrc", "1", 0);
  } else {
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->colorspace = AVCOL_SPC_BT709;
    encoder_->color_primaries = AVCOL_PRI_BT709;
    encoder_->color_trc = AVCOL_TRC_BT709;
    av_dict_set(&codec_options, "preset", h264_preset, 0);
    av_dict_set(&codec_options, "crf", std::to_string(h264_crf).c_str(), 0);
  }
  if ((muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ret = avcodec_open2(encoder_, codec, &codec_options);
  av_dict_free(&codec_options);
  if (ret < 0) return fail("cannot start the video encoder", ret);

  stream_ = avformat_new_stream(muxer_, nullptr);
  if (stream_ == nullptr) return fail("out of memory");
  ret = avcodec_parameters_from_context(stream_->codecpar, encoder_);
  if (ret < 0) return fail("cannot set up the video stream", ret);
  // Matroska keeps its own millisecond clock and rounds each frame's time to
  // it; its default duration then still says exactly one frame's time.
  stream_->time_base = period_time;
  stream_->disposition = AV_DISPOSITION_DEFAULT;
  stream_->avg_frame_rate = encoder_->framerate;
  stream_->r_frame_rate = encoder_->framerate;
  stream_->sample_aspect_ratio = sar;
  stream_->codecpar->sample_aspect_ratio = sar;

  ret = avio_open(&muxer_->pb, path, AVIO_FLAG_WRITE);
  if (ret < 0) return fail("cannot open", ret);
  AVDictionary* muxer_options = nullptr;
  // The index goes to the front so that players can start before the end arrives.
  if (!lossless) av_dict_set(&muxer_options, "movflags", "+faststart", 0);
  ret = avformat_write_header(muxer_, &muxer_options);
  av_dict_free(&muxer_options);
  if (ret < 0) return fail("cannot write", ret);
  header_written_ = true;

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (frame_ == nullptr || packet_ == nullptr) return fail("out of memory");
  frame_->format = encoder_->pix_fmt;
  frame_->width = encoder_->width;
  frame_->height = encoder_->height;
  frame_->sample_aspect_ratio = sar;
  ret = av_frame_get_buffer(frame_, 0);
  if (ret < 0) return fail("out of memory", ret);
  if (!lossless) {
    rgb_.resize(static_cast<std::size_t>(encoder_->width) * static_cast<std::size_t>(encoder_->height));
    to_yuv_ = sws_getContext(encoder_->width, encoder_->height, AV_PIX_FMT_BGR0, encoder_->width, encoder_->height,
                             AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                             nullptr, nullptr);
    if (to_yuv_ == nullptr) return fail("cannot set up the colour conversion");
    // Full-range RGB to limited-range BT.709, as the stream is tagged.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(to_yuv_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  return true;
}

bool VideoWriter::encode(AVFrame* frame) {
  int ret = avcodec_send_frame(encoder_, frame);
  if (ret < 0) return fail("video encoding failed", ret);
  for (;;) {
    ret = avcodec_receive_packet(encoder_, packet_);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) return fail("video encoding failed", ret);
    av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    ret = av_interleaved_write_frame(muxer_, packet_);
    if (ret < 0) return fail("write failed", ret);
  }
}

template <class PixelWord>
bool VideoWriter::put_picture(PixelWord&& word_at) {
  const int ret = av_frame_make_writable(frame_);
  if (ret < 0) return fail("out of memory", ret);

  // The RGB picture, enlarged: straight into the frame for FFV1, into a
  // buffer to be converted for H.264.
  const bool direct = to_yuv_ == nullptr;
  std::uint8_t* base = direct ? frame_->data[0] : reinterpret_cast<std::uint8_t*>(rgb_.data());
  const std::ptrdiff_t stride = direct ? frame_->linesize[0] : encoder_->width * 4;
  for (int y = 0; y < encoder_->height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(base + y * stride);
    const int source = (y / scale_) * picture_width;
    if (y % scale_ != 0) {
      std::memcpy(row, base + (y - 1) * stride, static_cast<std::size_t>(encoder_->width) * 4);
      continue;
    }
    for (int x = 0; x < picture_width; ++x) {
      const std::uint32_t word = word_at(source + x);
      for (int k = 0; k < scale_; ++k) *row++ = word;
    }
  }
  if (!direct) {
    const std::uint8_t* planes[1] = {base};
    const int strides[1] = {static_cast<int>(stride)};
    sws_scale(to_yuv_, planes, strides, 0, encoder_->height, frame_->data, frame_->linesize);
  }
  frame_->pts = next_pts_++;
  return encode(frame_);
}

bool VideoWriter::write(const PeriodImage& image) {
  if (!error_.empty() || frame_ == nullptr) return false;
  if (!have_palette_ || image.dac_version != palette_version_) {
    words_ = palette_words(image.dac);
    palette_version_ = image.dac_version;
    have_palette_ = true;
  }
  return put_picture([&](int i) { return words_[image.pixels[i]]; });
}

bool VideoWriter::write_frame(const RateFrame& frame) {
  if (frame.exact != nullptr) return write(*frame.exact);
  if (!error_.empty() || frame_ == nullptr) return false;
  // Bytes B, G, R, 255 are the bgr0 word as it lies in memory.
  return put_picture([&](int i) {
    std::uint32_t word;
    std::memcpy(&word, frame.mixed + i * 4, 4);
    return word;
  });
}

bool VideoWriter::finish() {
  if (!error_.empty() || !header_written_) {
    discard();
    return false;
  }
  if (encode(nullptr)) {
    const int ret = av_write_trailer(muxer_);
    if (ret < 0) fail("write failed", ret);
  }
  if (error_.empty() && muxer_->pb->error < 0) fail("write failed", muxer_->pb->error);
  if (error_.empty() && !staged_.direct()) {
    avio_flush(muxer_->pb);
    // The data must be on disk before the name says the file is complete.
    const int fd = open_for_writing(staged_.path());
    if (fd < 0 || !sync_file(fd)) fail("write failed", AVERROR(errno));
    if (fd >= 0) close_file(fd);
    const std::string& name = staged_.path();
    std::error_code code;
    const auto size = std::filesystem::file_size(std::filesystem::path(std::u8string(name.begin(), name.end())), code);
    if (!code) bytes_ = size;
  }
  if (error_.empty()) {
    const int ret = avio_closep(&muxer_->pb);
    if (ret < 0) fail("write failed", ret);
  }
  close_all();
  if (!error_.empty()) {
    staged_.discard();
    return false;
  }
  if (!staged_.commit()) {
    error_ = staged_.error();
    return false;
  }
  return true;
}

void VideoWriter::close_all() {
  if (muxer_ != nullptr && muxer_->pb != nullptr) avio_closep(&muxer_->pb);
  avformat_free_context(muxer_);
  muxer_ = nullptr;
  stream_ = nullptr;
  avcodec_free_context(&encoder_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  sws_freeContext(to_yuv_);
  to_yuv_ = nullptr;
  header_written_ = false;
  if (direct_fd_ >= 0) close_file(direct_fd_);
  direct_fd_ = -1;
}

void VideoWriter::discard() {
  close_all();
  staged_.discard();
}

}  // namespace retrace
