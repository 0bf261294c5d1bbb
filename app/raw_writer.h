#pragma once
// Writes period images as the raw pal8 stream: per period 64,000 palette
// indices, then 256 palette words 0xFFRRGGBB stored little-endian.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/vga_display.h"

namespace retrace {

inline constexpr std::size_t raw_palette_bytes = 1024;
inline constexpr std::size_t raw_record_bytes = 64000 + raw_palette_bytes;

// A 6-bit colour table level as 8 bits: the top bits repeat into the bottom.
constexpr std::uint8_t level_to_8bit(std::uint8_t level) {
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

// The raw format's palette for a 6-bit colour table.
void raw_palette(const std::uint8_t* dac, std::uint8_t (&out)[raw_palette_bytes]);

// An output file written under a temporary name beside it and renamed into
// place only when complete; "-" is standard output, written directly.
class OutputFile {
 public:
  ~OutputFile();
  bool open(const std::string& path);  // false: error() says why
  bool write(const void* data, std::size_t size);
  bool commit();                       // flush, close and rename into place
  void discard();                      // close and remove the temporary file
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::uint64_t bytes_written() const { return bytes_; }
  bool failed() const { return !error_.empty(); }

 private:
  void fail(const std::string& what, int err);
  std::FILE* file_ = nullptr;
  std::string path_, temp_path_, error_;
  bool is_stdout_ = false;
  std::uint64_t bytes_ = 0;
};

class RawWriter : public PeriodSink {
 public:
  explicit RawWriter(OutputFile& out) : out_(out) {}
  void period_image(const PeriodImage& image) override;
  std::uint32_t periods() const { return periods_; }
  // Called when the output fails, to stop the show early.
  VgaDisplay* display = nullptr;

 private:
  OutputFile& out_;
  std::uint8_t palette_[raw_palette_bytes] = {};
  std::uint32_t palette_version_ = 0;
  bool have_palette_ = false;
  std::uint32_t periods_ = 0;
};

}  // namespace retrace
