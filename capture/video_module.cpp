// The video module's entry point (modules/modules.h): a writer of .mkv or
// .mp4 files, which the capture writers take as a FrameWriter.
#include "capture/video_writer.h"

extern "C" retrace::FrameWriter* retrace_new_video_writer(const std::string& path, retrace::OutputFormat format,
                                                          int scale, retrace::FrameRate rate) {
  return new retrace::VideoWriter(path, format, scale, rate);
}
