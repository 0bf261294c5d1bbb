#include "app/raw_writer.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace retrace {

void raw_palette(const std::uint8_t* dac, std::uint8_t (&out)[raw_palette_bytes]) {
  for (int i = 0; i < 256; ++i) {
    out[4 * i + 0] = level_to_8bit(dac[3 * i + 2]);
    out[4 * i + 1] = level_to_8bit(dac[3 * i + 1]);
    out[4 * i + 2] = level_to_8bit(dac[3 * i + 0]);
    out[4 * i + 3] = 0xFF;
  }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::fail(const std::string& what, int err) {
  if (error_.empty()) error_ = path_ + ": " + what + ": " + std::strerror(err);
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  if (path == "-") {
    is_stdout_ = true;
    file_ = stdout;
    return true;
  }
  // The temporary file sits beside the target so that the final rename is
  // atomic and never crosses file systems.
  temp_path_ = path + ".partial-XXXXXX";
  const int fd = mkstemp(temp_path_.data());
  if (fd < 0) {
    fail("cannot create", errno);
    temp_path_.clear();
    return false;
  }
  // mkstemp makes the file private; give it the permissions a plain create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    fail("cannot open", errno);
    ::close(fd);
    return false;
  }
  return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (file_ == nullptr || failed()) return false;
  if (std::fwrite(data, 1, size, file_) != size) {
    fail("write failed", errno != 0 ? errno : EIO);
    return false;
  }
  bytes_ += size;
  return true;
}

bool OutputFile::commit() {
  if (file_ == nullptr || failed()) return false;
  if (std::fflush(file_) != 0) fail("write failed", errno);
  if (is_stdout_) {
    file_ = nullptr;
    return !failed();
  }
  if (!failed() && fsync(fileno(file_)) != 0 && errno != EINVAL) fail("write failed", errno);
  if (std::fclose(file_) != 0 && !failed()) fail("write failed", errno);
  file_ = nullptr;
  if (!failed() && std::rename(temp_path_.c_str(), path_.c_str()) != 0) fail("cannot rename into place", errno);
  if (failed()) {
    std::remove(temp_path_.c_str());
    temp_path_.clear();
    return false;
  }
  temp_path_.clear();
  return true;
}

void OutputFile::discard() {
  if (file_ != nullptr && !is_stdout_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) std::remove(temp_path_.c_str());
  temp_path_.clear();
}

void RawWriter::period_image(const PeriodImage& image) {
  // The palette words are rebuilt only when the colour table has changed.
  if (!have_palette_ || image.dac_version != palette_version_) {
    raw_palette(image.dac, palette_);
    palette_version_ = image.dac_version;
    have_palette_ = true;
  }
  if (!out_.write(image.pixels, 64000) || !out_.write(palette_, sizeof palette_)) {
    if (display != nullptr) display->request_stop();
    return;
  }
  ++periods_;
}

}  // namespace retrace
