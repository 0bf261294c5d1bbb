#pragma once
// Writes every period as its own indexed PNG, named from a pattern with a
// number field (frame%05d.png): the number is the period's number. At a rate
// of its own (--fps) every frame, numbered from 0: an exact period as an
// indexed PNG, a mix of periods as an RGB one. Each file appears only when
// complete; if the render fails, the files it wrote are removed again, so a
// sequence on disk is always a whole one.

#include <string>
#include <vector>

#include "capture/frame_writer.h"
#include "run/output_format.h"
#include "capture/palette.h"

namespace retrace {

class PngSequenceWriter : public FrameWriter {
 public:
  PngSequenceWriter(std::string pattern, int scale) : pattern_text_(std::move(pattern)), scale_(scale) {}
  bool open() override;
  bool write(const PeriodImage& image) override { return write_indexed(image, image.period); }
  bool write_frame(const RateFrame& frame) override;
  bool finish() override { return error_.empty(); }
  void discard() override;
  const std::string& error() const override { return error_; }
  std::uint64_t bytes_written() const override { return bytes_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  bool write_indexed(const PeriodImage& image, std::uint32_t number);
  bool write_file(const std::string& name);
  std::string pattern_text_;
  SequencePattern pattern_;
  int scale_;
  std::string error_;
  std::vector<std::string> files_;
  std::vector<std::uint8_t> encoded_;
  std::vector<std::uint8_t> rgb_;
  Palette8 palette_{};
  std::uint32_t palette_version_ = 0;
  bool have_palette_ = false;
  std::uint64_t bytes_ = 0;
};

}  // namespace retrace
