/*
 * Makes one PNG file of each period or frame: the picture is enlarged, encoded into a buffer kept
 * between calls, then written whole. open() must come first, as it parses the pattern that names
 * the files. Once error_ is set, further writes are refused and finish() fails; discard() removes
 * the files listed so far.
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

bool PngSequenceWriter::write_indexed(const PeriodImage& image, std::uint32_t number) {
  if (!error_.empty()) return false;
  // have_palette_ covers the first image, whose version may equal the initial 0 of
  // palette_version_.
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
  const std::string name = sequence_file_name(pattern_, number);
  if (!encode_indexed_png(picture, palette_, screen_pixel_shape, encoded_, error_)) {
    // The encoder's message names no file, while that of write_whole_file does.
    error_ = name + ": " + error_;
    return false;
  }
  return write_file(name);
}

bool PngSequenceWriter::write_frame(const RateFrame& frame) {
  if (frame.exact != nullptr) return write_indexed(*frame.exact, frame.number);
  if (!error_.empty()) return false;
  // The mix, enlarged into blocks as the indexed pictures are.
  const int w = picture_width * scale_, h = picture_height * scale_;
  rgb_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    // At scale 2, output rows 0 and 1 both read source row 0, and column 5 reads pixel 2, at byte
    // 8.
    const std::uint8_t* source = frame.mixed + (y / scale_) * picture_width * 4;
    std::uint8_t* row = rgb_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
    for (int x = 0; x < w; ++x, row += 3) {
      const std::uint8_t* bgra = source + (x / scale_) * 4;
      row[0] = bgra[2];
      row[1] = bgra[1];
      row[2] = bgra[0];
    }
  }
  const std::string name = sequence_file_name(pattern_, frame.number);
  if (!encode_rgb_png(rgb_.data(), w, h, screen_pixel_shape, encoded_, error_)) {
    error_ = name + ": " + error_;
    return false;
  }
  return write_file(name);
}

bool PngSequenceWriter::write_file(const std::string& name) {
  // One sync per file would dominate the time of a long sequence; each file
  // is still complete before its name appears.
  if (!write_whole_file(name, encoded_, false, error_)) return false;
  // Listed only once in place, so discard() leaves alone a name whose write failed.
  files_.push_back(name);
  bytes_ += encoded_.size();
  return true;
}

void PngSequenceWriter::discard() {
  for (const std::string& name : files_) std::remove(name.c_str());
  // An empty list makes a second call do nothing.
  files_.clear();
}

}  // namespace retrace
