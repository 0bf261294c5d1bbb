#pragma once
// Writes period images as the raw pal8 stream: per period 64,000 palette
// indices, then 256 palette words 0xFFRRGGBB stored little-endian.

#include <cstdint>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "capture/file_calls.h"
#include "capture/frame_writer.h"
#include "capture/palette.h"
#include "capture/staged_file.h"

namespace retrace {

inline constexpr std::size_t raw_palette_bytes = 1024;
inline constexpr std::size_t raw_record_bytes = 64000 + raw_palette_bytes;

// The raw format's palette for a 6-bit colour table.
void raw_palette(const std::uint8_t* dac, std::uint8_t (&out)[raw_palette_bytes]);

// After a write that took `done` bytes of the `count` parts from `next` on:
// moves `next` to the first part not written whole and past its bytes that
// were, and returns how many parts are left. A write may stop anywhere, even
// inside a part (a signal, a pipe).
int skip_written(iovec*& next, int count, std::size_t done);

// A byte stream into a StagedFile; "-" is standard output, written directly.
class OutputFile {
 public:
  ~OutputFile();
  bool open(const std::string& path);  // false: error() says why
  struct Part {
    const void* data;
    std::size_t size;
  };
  static constexpr int max_parts = 4;
  // Writes the parts in order, all of them (at most max_parts).
  bool write(std::initializer_list<Part> parts);
  bool commit();                       // flush, close and rename into place
  void discard();                      // close and remove the temporary file
  const std::string& error() const { return staged_.error(); }
  int error_code() const { return staged_.error_code(); }
  const std::string& path() const { return staged_.target(); }
  std::uint64_t bytes_written() const { return bytes_; }
  bool failed() const { return !error().empty(); }

 private:
  int fd_ = -1;
  StagedFile staged_;
  bool is_stdout_ = false;
  std::uint64_t bytes_ = 0;
};

class RawWriter : public FrameWriter {
 public:
  explicit RawWriter(std::string path) : path_(std::move(path)) {}
  bool open() override { return out_.open(path_); }
  bool write(const PeriodImage& image) override;
  // The raw stream is one record per period: --fps is refused before a render.
  bool write_frame(const RateFrame&) override { return false; }
  bool finish() override { return out_.commit(); }
  void discard() override { out_.discard(); }
  const std::string& error() const override { return out_.error(); }
  bool reader_gone() const override;
  std::uint64_t bytes_written() const override { return out_.bytes_written(); }

 private:
  std::string path_;
  OutputFile out_;
  std::uint8_t palette_[raw_palette_bytes] = {};
  std::uint32_t palette_version_ = 0;
  bool have_palette_ = false;
};

}  // namespace retrace
