/*
 * Writes each period's pixels and palette through OutputFile, which does the stdio work and leaves
 * temporary names, renaming and the error state to staged_. A file is opened, written, then
 * committed. After a failure further writes are refused, and commit discards the file instead of
 * finishing it.
 */
#include "app/raw_writer.h"

#include <cerrno>
#include <unistd.h>

namespace retrace {

void raw_palette(const std::uint8_t* dac, std::uint8_t (&out)[raw_palette_bytes]) {
  for (int i = 0; i < 256; ++i) {
    // The table holds red, green, blue; the bytes go out blue first, as a little-endian 0xFFRRGGBB
    // word needs. The mask keeps levels to 6 bits: 63 becomes 255, and 32 becomes 128 | 2 = 130.
    out[4 * i + 0] = level_to_8bit(dac[3 * i + 2] & 63);
    out[4 * i + 1] = level_to_8bit(dac[3 * i + 1] & 63);
    out[4 * i + 2] = level_to_8bit(dac[3 * i + 0] & 63);
    out[4 * i + 3] = 0xFF;
  }
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path) {
  bytes_ = 0;
  if (path == "-") {
    is_stdout_ = true;
    file_ = stdout;
    staged_.begin_stream("standard output");
    return true;
  }
  const int fd = staged_.begin(path);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    // Recorded before the close, which could overwrite errno.
    staged_.fail("cannot open", errno);
    ::close(fd);
    staged_.discard();
    return false;
  }
  return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (file_ == nullptr || failed()) return false;
  // Cleared so that a short write that sets no errno is reported as EIO, not as some older error.
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) {
    staged_.fail("write failed", errno != 0 ? errno : EIO);
    return false;
  }
  bytes_ += size;
  return true;
}

bool OutputFile::commit() {
  if (file_ == nullptr || failed()) {
    discard();
    return false;
  }
  // Flushed before fsync, which cannot see bytes still in the stdio buffer.
  if (std::fflush(file_) != 0) staged_.fail("write failed", errno);
  if (is_stdout_) {
    file_ = nullptr;
    return !failed();
  }
  // The data must be on disk before the name says the file is complete.
  if (!failed() && !staged_.direct() && fsync(fileno(file_)) != 0) staged_.fail("write failed", errno);
  if (std::fclose(file_) != 0) staged_.fail("write failed", errno);
  file_ = nullptr;
  return staged_.commit();
}

void OutputFile::discard() {
  // Standard output is not ours to close, so only the pointer is dropped.
  if (file_ != nullptr && !is_stdout_) std::fclose(file_);
  file_ = nullptr;
  staged_.discard();
}

bool RawWriter::write(const PeriodImage& image) {
  // The palette words are rebuilt only when the colour table has changed.
  if (!have_palette_ || image.dac_version != palette_version_) {
    raw_palette(image.dac, palette_);
    palette_version_ = image.dac_version;
    have_palette_ = true;
  }
  return out_.write(image.pixels, 64000) && out_.write(palette_, sizeof palette_);
}

bool RawWriter::reader_gone() const { return out_.error_code() == EPIPE; }

}  // namespace retrace
