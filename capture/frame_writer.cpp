/*
 * Chooses where a render goes: mkv and mp4 to a writer made by the video module, loaded only when
 * one of them is asked for, PNG sequences and raw streams to writers built in here. A module that
 * cannot be loaded becomes a writer whose open() fails, so the caller reads the reason from
 * error() as for any other output.
 */
#include "capture/frame_writer.h"

#include "capture/png_sequence_writer.h"
#include "capture/raw_writer.h"
#include "modules/modules.h"

namespace retrace {

namespace {

// Stands in for a writer whose module could not be loaded.
class UnavailableWriter : public FrameWriter {
 public:
  explicit UnavailableWriter(std::string error) : error_(std::move(error)) {}
  bool open() override { return false; }
  bool write(const PeriodImage&) override { return false; }
  bool write_frame(const RateFrame&) override { return false; }
  bool finish() override { return false; }
  void discard() override {}
  const std::string& error() const override { return error_; }
  std::uint64_t bytes_written() const override { return 0; }

 private:
  std::string error_;
};

using NewVideoWriter = FrameWriter* (*)(const std::string& path, OutputFormat format, int scale, FrameRate rate);

std::unique_ptr<FrameWriter> make_video_writer(const Options& options, int scale) {
  std::string error;
  // The cast checks nothing: the module's entry must have exactly the signature of NewVideoWriter.
  auto entry = reinterpret_cast<NewVideoWriter>(load_module_entry(video_module, video_entry, error));
  if (entry == nullptr) return std::make_unique<UnavailableWriter>("no video support: " + error);
  return std::unique_ptr<FrameWriter>(entry(options.render_path, options.render_format, scale, options.fps));
}

}  // namespace

std::unique_ptr<FrameWriter> make_frame_writer(const Options& options) {
  // Scale 0 would give a mixed PNG frame no pixels at all, so it counts as 1.
  const int scale = options.scale == 0 ? 1 : options.scale;
  switch (options.render_format) {
    case OutputFormat::mkv:
    case OutputFormat::mp4:
      return make_video_writer(options, scale);
    case OutputFormat::png_sequence:
      return std::make_unique<PngSequenceWriter>(options.render_path, scale);
    case OutputFormat::raw:
    case OutputFormat::unknown:
      break;
  }
  return std::make_unique<RawWriter>(options.render_path);
}

}  // namespace retrace
