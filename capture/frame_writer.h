#pragma once
// One output of a render: takes the period images in order and leaves a
// complete file in place, or nothing at all.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vga_display.h"
#include "run/options.h"

namespace retrace {

// One frame of a render at a rate of its own (--fps): the exact picture of
// the period on screen at its time, or the mix of the periods within it.
struct RateFrame {
  std::uint32_t number = 0;             // from 0; its time is number / rate
  const PeriodImage* exact = nullptr;   // or
  const std::uint8_t* mixed = nullptr;  // 320x200 pixels of bytes B, G, R, 255
};

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // Prepares the output (creates the temporary file). False: error() says why.
  virtual bool open() = 0;
  // Adds one period's image. False: error() says why; nothing more is written.
  virtual bool write(const PeriodImage& image) = 0;
  // Adds one frame at the writer's rate (--fps), as write does.
  virtual bool write_frame(const RateFrame& frame) = 0;
  // Completes the output and puts it in place.
  virtual bool finish() = 0;
  // Abandons the output and removes whatever it wrote.
  virtual void discard() = 0;
  virtual const std::string& error() const = 0;
  // The reader of standard output went away: not worth a message.
  virtual bool reader_gone() const { return false; }
  virtual std::uint64_t bytes_written() const = 0;
};

// The writer for options.render_path in options.render_format, at
// options.fps where given.
std::unique_ptr<FrameWriter> make_frame_writer(const Options& options);

}  // namespace retrace
