/*
 * Encodes pictures as PNG in memory and puts finished bytes on disk. Both picture kinds meet in
 * encode_rows, which points libpng at the caller's pixels and turns its failure into a string;
 * encode drives libpng itself. write_whole_file knows nothing of PNG and goes through a
 * StagedFile. write_new_period_png joins the two halves: it encodes, claims a free name, then
 * writes over the claimed file.
 */
#include "capture/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "capture/file_calls.h"
#include "capture/staged_file.h"

namespace retrace {

namespace {

// State for the callbacks: libpng hands it back both as the io pointer and as the error pointer.
// The message is a plain array because a longjmp runs no destructors.
struct PngOutput {
  std::vector<std::uint8_t>* bytes;
  char message[200];
};

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  out->bytes->insert(out->bytes->end(), data, data + size);
}

void flush_nothing(png_structp) {}

// Must not return, as libpng cannot go on after an error: the jump lands at the setjmp in encode.
// The text is copied first, cut to 199 characters.
void on_png_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::snprintf(out->message, sizeof out->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this function holds nothing that has a
// destructor; the caller owns the buffers. Without a palette the rows are
// RGB.
bool encode(int width, int height, const Palette8* palette, PixelShape shape, png_bytep* rows, PngOutput& output) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A later error comes back here with setjmp returning 1. png and info are not changed between
  // the two returns, so both still hold what must be freed.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, append_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) {
    png_color entries[256];
    for (int i = 0; i < 256; ++i) {
      entries[i].red = (*palette)[3 * i];
      entries[i].green = (*palette)[3 * i + 1];
      entries[i].blue = (*palette)[3 * i + 2];
    }
    png_set_PLTE(png, info, entries, 256);
    // Filtering rarely helps palette images; leave the rows as they are.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  // Only the ratio counts, as the unit is unknown: with 6 and 5, 320 x 200 pixels measure 53.3 by
  // 40 units, which is 4:3.
  png_set_pHYs(png, info, shape.per_unit_x, shape.per_unit_y, PNG_RESOLUTION_UNKNOWN);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

bool encode_rows(int width, int height, std::size_t row_bytes, const std::uint8_t* pixels, const Palette8* palette,
                 PixelShape shape, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels) + y * row_bytes;
  // The preset text stands when libpng returns null without reporting an error of its own.
  PngOutput output{&out, "out of memory"};
  if (!encode(width, height, palette, shape, rows.data(), output)) {
    error = std::string("cannot encode PNG: ") + output.message;
    return false;
  }
  return true;
}

}  // namespace

bool encode_indexed_png(const IndexedPicture& picture, const Palette8& palette, PixelShape shape,
                        std::vector<std::uint8_t>& out, std::string& error) {
  return encode_rows(picture.width, picture.height, static_cast<std::size_t>(picture.width), picture.pixels.data(),
                     &palette, shape, out, error);
}

bool encode_rgb_png(const std::uint8_t* rgb, int width, int height, PixelShape shape, std::vector<std::uint8_t>& out,
                    std::string& error) {
  return encode_rows(width, height, static_cast<std::size_t>(width) * 3, rgb, nullptr, shape, out, error);
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes, bool sync,
                      std::string& error) {
  StagedFile staged;
  const int fd = staged.begin(path);
  if (fd < 0) {
    error = staged.error();
    return false;
  }
  std::size_t done = 0;
  // A write may take only part: of 10000 bytes with 4096 taken, the next call starts at 4096 with
  // 5904 left. Zero bytes counts as EIO, since trying again could loop for ever.
  while (done < bytes.size()) {
    const long n = write_bytes(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      staged.fail("write failed", n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Sync needs the descriptor still open and must come before commit renames the file. After a
  // failed write it is skipped, but the close and commit below still run.
  if (sync && staged.error().empty() && !staged.direct() && !sync_file(fd)) staged.fail("write failed", errno);
  if (!close_file(fd)) staged.fail("write failed", errno);
  if (!staged.commit()) {
    error = staged.error();
    return false;
  }
  return true;
}

bool encode_period_png(const std::uint8_t* pixels, const std::uint8_t* dac, int scale, std::vector<std::uint8_t>& out,
                       std::string& error) {
  IndexedPicture picture;
  if (scale == 0) {
    picture.pixels.assign(pixels, pixels + picture_bytes);
  } else {
    picture = enlarge_to_4_3(pixels, scale);
  }
  return encode_indexed_png(picture, palette_8bit(dac), scale == 0 ? screen_pixel_shape : square_pixel_shape, out,
                            error);
}

std::string write_new_period_png(const std::string& stem, const std::uint8_t* pixels, const std::uint8_t* dac,
                                 std::string& error) {
  std::vector<std::uint8_t> bytes;
  // Encoding comes first, so a failure there leaves no empty file behind.
  if (!encode_period_png(pixels, dac, 0, bytes, error)) return "";
  for (int n = 1; n <= 1000; ++n) {
    std::string name = stem;
    if (n > 1) {
      name += '-';
      name += std::to_string(n);
    }
    name += ".png";
    // Creating the name first, exclusively, claims it: a file that exists,
    // or appears meanwhile, is never replaced. The data then goes in under a
    // temporary name and is renamed over the claimed, empty file.
    const int fd = create_new_file(name);
    if (fd < 0) {
      // Only a taken name leads to the next one; any other error, such as a missing permission,
      // ends the search.
      if (errno == EEXIST) continue;
      error = name + ": " + std::strerror(errno);
      return "";
    }
    close_file(fd);
    if (!write_whole_file(name, bytes, true, error)) {
      // Without this the empty claimed file would stay and use up the name.
      remove_file(name);
      return "";
    }
    return name;
  }
  error = stem + ".png and a thousand numbered names after it exist already";
  return "";
}

}  // namespace retrace
