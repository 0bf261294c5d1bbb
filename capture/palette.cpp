/*
 * Converts the colour table to two 8-bit layouts and enlarges 320x200 index pictures by repeating
 * pixels. Both enlargements share one row builder and differ only in the function that maps an
 * output row to its source row.
 */
#include "capture/palette.h"

#include <algorithm>
#include <cstring>

namespace retrace {

Palette8 palette_8bit(const std::uint8_t* dac) {
  Palette8 out{};
  convert_colour_table(dac, rgb_layout, out.data());
  return out;
}

std::array<std::uint32_t, 256> palette_words(const std::uint8_t* dac) {
  std::array<std::uint32_t, 256> words{};
  convert_colour_table(dac, bgra_layout, reinterpret_cast<std::uint8_t*>(words.data()));
  return words;
}

namespace {

// Builds each output row from the source row `source_row(y)`, every source
// pixel repeated `scale` times across.
template <typename SourceRow>
IndexedPicture enlarge_rows(const std::uint8_t* pixels, int scale, int height, SourceRow source_row) {
  IndexedPicture out;
  out.width = picture_width * scale;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  // No source row is -1, so row 0 is built from the source and the copy below cannot reach before
  // the buffer.
  int previous = -1;
  for (int y = 0; y < out.height; ++y) {
    std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
    const int source = source_row(y);
    // Repeated source rows come one after another, so the finished row just above is already the
    // right one.
    if (source == previous) {
      std::memcpy(row, row - out.width, static_cast<std::size_t>(out.width));
      continue;
    }
    const std::uint8_t* in = pixels + source * picture_width;
    for (int x = 0; x < picture_width; ++x) std::fill_n(row + x * scale, scale, in[x]);
    previous = source;
  }
  return out;
}

}  // namespace

IndexedPicture enlarge(const std::uint8_t* pixels, int scale) {
  return enlarge_rows(pixels, scale, picture_height * scale, [scale](int y) { return y / scale; });
}

IndexedPicture enlarge_to_4_3(const std::uint8_t* pixels, int scale) {
  // Exact for any whole scale, as 200 * 6 / 5 is 240. At scale 1, output rows 0 to 5 show source
  // rows 0, 1, 2, 2, 3, 4: one row in five is doubled.
  const int height = picture_height * scale * 6 / 5;
  // Row y's centre, (y + 1/2) * 200 / height, in whole numbers.
  return enlarge_rows(pixels, scale, height,
                      [height](int y) { return (2 * y + 1) * picture_height / (2 * height); });
}

}  // namespace retrace
