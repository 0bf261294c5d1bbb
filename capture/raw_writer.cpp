#include "capture/raw_writer.h"

#include <cerrno>

namespace retrace {

void raw_palette(const std::uint8_t* dac, std::uint8_t (&out)[raw_palette_bytes]) {
  convert_colour_table(dac, bgra_layout, out);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path) {
  bytes_ = 0;
  if (path == "-") {
    is_stdout_ = true;
    std::fflush(stdout);  // nothing of ours is buffered there, but keep the order
    fd_ = 1;  // standard output
    staged_.begin_stream("standard output");
    return true;
  }
  is_stdout_ = false;
  fd_ = staged_.begin(path);
  return fd_ >= 0;
}

bool OutputFile::write(std::initializer_list<Part> parts) {
  if (fd_ < 0 || failed()) return false;
  // One system call for all the parts as a rule, straight from the caller's
  // buffers: no copy into a stream buffer on the way.
  iovec vector[max_parts];
  int count = 0;
  for (const Part& part : parts) {
    if (count == max_parts) {
      staged_.fail("write failed", EINVAL);
      return false;
    }
    vector[count++] = iovec{const_cast<void*>(part.data), part.size};
  }
  iovec* next = vector;
  while (count > 0) {
    const long done = write_parts(fd_, next, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      staged_.fail("write failed", errno);
      return false;
    }
    if (done == 0) {
      staged_.fail("write failed", EIO);
      return false;
    }
    bytes_ += static_cast<std::uint64_t>(done);
    count = skip_written(next, count, static_cast<std::size_t>(done));
  }
  return true;
}

int skip_written(iovec*& next, int count, std::size_t done) {
  // Past the parts written whole, then into the one written in part.
  while (count > 0 && done >= next->iov_len) {
    done -= next->iov_len;
    ++next;
    --count;
  }
  if (count > 0) {
    next->iov_base = static_cast<char*>(next->iov_base) + done;
    next->iov_len -= done;
  }
  return count;
}

bool OutputFile::commit() {
  if (fd_ < 0 || failed()) {
    discard();
    return false;
  }
  if (is_stdout_) {
    fd_ = -1;
    return true;
  }
  // The data must be on disk before the name says the file is complete.
  if (!staged_.direct() && !sync_file(fd_)) staged_.fail("write failed", errno);
  if (!close_file(fd_) && !failed()) staged_.fail("write failed", errno);
  fd_ = -1;
  return staged_.commit();
}

void OutputFile::discard() {
  if (fd_ >= 0 && !is_stdout_) close_file(fd_);
  fd_ = -1;
  staged_.discard();
}

bool RawWriter::write(const PeriodImage& image) {
  // The palette words are rebuilt only when the colour table has changed.
  if (!have_palette_ || image.dac_version != palette_version_) {
    raw_palette(image.dac, palette_);
    palette_version_ = image.dac_version;
    have_palette_ = true;
  }
  return out_.write({{image.pixels, 64000}, {palette_, sizeof palette_}});
}

bool RawWriter::reader_gone() const { return out_.error_code() == EPIPE; }

}  // namespace retrace
