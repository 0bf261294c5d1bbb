/*
 * Turns each period image into one PNG file named by its period number. open() must succeed first,
 * as it fills the pattern that the names are built from. The first error is kept and blocks later
 * writes, and the list of finished files lets discard() take them back.
 */
#include "capture/png_sequence_writer.h"

#include <cstdio>

#include "capture/png_file.h"

namespace retrace {

bool PngSequenceWriter::open() {
  if (!parse_sequence_pattern(pattern_text_, pattern_)) {
    error_ = output_format_error(pattern_text_);
    return false;
  }
  return true;
}

bool PngSequenceWriter::write(const PeriodImage& image) {
  if (!error_.empty()) return false;
  // The flag is needed because the first image's version may equal the initial 0.
  if (!have_palette_ || image.dac_version != palette_version_) {
    palette_ = palette_8bit(image.dac);
    palette_version_ = image.dac_version;
    have_palette_ = true;
  }
  IndexedPicture picture;
  if (scale_ > 1) {
    picture = enlarge(image.pixels, scale_);
  } else {
    picture.pixels.assign(image.pixels, image.pixels + picture_bytes);
  }
  const std::string name = sequence_file_name(pattern_, image.period);
  // Both directions grow by the same factor, so the pixel shape stays 5:6 at any scale.
  if (!encode_indexed_png(picture, palette_, screen_pixel_shape, encoded_, error_)) {
    error_ = name + ": " + error_;
    return false;
  }
  // One sync per file would dominate the time of a long sequence; each file
  // is still complete before its name appears.
  if (!write_whole_file(name, encoded_, false, error_)) return false;
  // Listed only once written, so discard() leaves the name of a failed write alone.
  files_.push_back(name);
  bytes_ += encoded_.size();
  return true;
}

void PngSequenceWriter::discard() {
  for (const std::string& name : files_) std::remove(name.c_str());
  files_.clear();
}

}  // namespace retrace
