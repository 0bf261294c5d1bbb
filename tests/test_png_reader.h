#pragma once
// Reads an 8-bit indexed or RGB PNG with libpng, keeping the indices (or the
// RGB), the palette and the pHYs chunk as they stand in the file.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace retrace::testing {

struct PngContents {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = -1;
  std::vector<std::uint8_t> indices;  // row-major
  std::vector<std::uint8_t> rgb;      // an RGB PNG's: red, green, blue per pixel, row-major
  std::vector<std::uint8_t> palette;  // red, green, blue per entry
  bool has_phys = false;
  png_uint_32 per_unit_x = 0, per_unit_y = 0;
  int unit = -1;
};

namespace detail {
// libpng reports errors by longjmp: nothing here has a destructor.
inline bool read_png(std::FILE* file, PngContents& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) != 0) {
    for (int i = 0; i < count; ++i) {
      out.palette.push_back(entries[i].red);
      out.palette.push_back(entries[i].green);
      out.palette.push_back(entries[i].blue);
    }
  }
  int unit = -1;
  if (png_get_pHYs(png, info, &out.per_unit_x, &out.per_unit_y, &unit) != 0) {
    out.has_phys = true;
    out.unit = unit;
  }
  const bool rgb = out.color_type == PNG_COLOR_TYPE_RGB;
  if (out.bit_depth != 8 || (out.color_type != PNG_COLOR_TYPE_PALETTE && !rgb) || out.width > 4096 ||
      out.height > 4096) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;  // the caller checks the header fields
  }
  std::vector<std::uint8_t>& bytes = rgb ? out.rgb : out.indices;
  const std::size_t row_bytes = std::size_t{out.width} * (rgb ? 3 : 1);
  bytes.resize(row_bytes * out.height);
  rows.resize(out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) rows[y] = bytes.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace detail

inline PngContents read_png(const std::string& path) {
  PngContents out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  std::vector<png_bytep> rows;
  out.ok = detail::read_png(file, out, rows);
  std::fclose(file);
  return out;
}

}  // namespace retrace::testing
