#pragma once
// Indexed PNG files: the picture's palette indices with the 256-entry palette
// in 8-bit levels, so that every pixel's colour is exactly the screen's.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/palette.h"

namespace retrace {

// The shape of one pixel, as the pHYs chunk states it: pixels per unit
// across and down. A pixel is wide:high = per_unit_y : per_unit_x.
struct PixelShape {
  std::uint32_t per_unit_x = 1, per_unit_y = 1;
};
// The 320x200 picture fills a 4:3 screen: each pixel is 5 wide by 6 high.
inline constexpr PixelShape screen_pixel_shape{6, 5};
inline constexpr PixelShape square_pixel_shape{1, 1};

// The PNG file's bytes. False: `error` says why.
bool encode_indexed_png(const IndexedPicture& picture, const Palette8& palette, PixelShape shape,
                        std::vector<std::uint8_t>& out, std::string& error);

// The PNG file's bytes for a picture of 8-bit red, green, blue, row-major
// (a mix of periods, which no palette holds).
bool encode_rgb_png(const std::uint8_t* rgb, int width, int height, PixelShape shape, std::vector<std::uint8_t>& out,
                    std::string& error);

// The PNG of one period's picture, as --screenshot writes it. Unscaled
// (scale 0) it keeps the screen's pixels and states their 5:6 shape; scaled,
// it is drawn in the 4:3 shape with square pixels, for viewers that ignore
// the stated shape.
bool encode_period_png(const std::uint8_t* pixels, const std::uint8_t* dac, int scale, std::vector<std::uint8_t>& out,
                       std::string& error);

// Writes the period's picture, unscaled, to the first free name of
// `stem`.png, `stem`-2.png, `stem`-3.png, ... in the working directory,
// never replacing a file. Returns the name, or an empty string with `error`
// saying why.
std::string write_new_period_png(const std::string& stem, const std::uint8_t* pixels, const std::uint8_t* dac,
                                 std::string& error);

// Writes `bytes` to `path` under a temporary name and renames it into place;
// with `sync` the data reaches the disk before the rename. False: `error`
// names the file and the reason, and nothing is left behind.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes, bool sync,
                      std::string& error);

}  // namespace retrace
