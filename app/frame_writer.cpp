/*
 * Turns the parsed options into the one FrameWriter that fits the output format, which the caller
 * then owns.
 */
#include "app/frame_writer.h"

#include "app/png_sequence_writer.h"
#include "app/raw_writer.h"
#include "app/video_writer.h"

namespace retrace {

std::unique_ptr<FrameWriter> make_frame_writer(const Options& options) {
  const int scale = options.scale == 0 ? 1 : options.scale;
  switch (options.render_format) {
    case OutputFormat::mkv:
    case OutputFormat::mp4:
      return std::make_unique<VideoWriter>(options.render_path, options.render_format, scale);
    case OutputFormat::png_sequence:
      return std::make_unique<PngSequenceWriter>(options.render_path, scale);
    // An unknown format falls back to raw output. RawWriter gets no scale, so options.scale has no
    // effect here.
    case OutputFormat::raw:
    case OutputFormat::unknown:
      break;
  }
  return std::make_unique<RawWriter>(options.render_path);
}

}  // namespace retrace
