#include "terminal/half_blocks.h"

#include <algorithm>

namespace retrace {

AxisShares area_shares(int picture_pixels, int screen_pixels) {
  AxisShares shares;
  if (picture_pixels <= 0 || screen_pixels <= 0) return shares;
  // In units of 1/screen_pixels of a picture pixel, screen pixel j spans
  // [j * P, (j + 1) * P] and picture pixel k spans [k * S, (k + 1) * S]: the
  // overlaps are exact integers, each share overlap / P.
  const std::int64_t p = picture_pixels, s = screen_pixels;
  for (std::int64_t j = 0; j < s; ++j) {
    const std::int64_t a = j * p, b = (j + 1) * p;
    const int first = static_cast<int>(a / s);
    const int last = static_cast<int>((b - 1) / s);
    shares.first.push_back(first);
    shares.count.push_back(last - first + 1);
    shares.offset.push_back(static_cast<int>(shares.weights.size()));
    // Each weight is the difference of the rounded running totals, so that
    // none is more than a unit off and together they make exactly one whole.
    std::int64_t before = 0;
    for (int k = first; k <= last; ++k) {
      const std::int64_t covered = std::min(b, (k + 1) * s) - a;  // up to the end of pixel k
      const std::int64_t total = (covered * axis_unit + p / 2) / p;
      shares.weights.push_back(static_cast<std::uint16_t>(total - before));
      before = total;
    }
  }
  return shares;
}

ScreenRect block_picture_rect(int cols, int rows) { return letterbox_rect(cols, rows * 2); }

HalfBlockRenderer::HalfBlockRenderer(int cols, int rows)
    : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)), rect_(block_picture_rect(cols_, rows_)),
      across_(area_shares(picture_columns, rect_.w)), down_(area_shares(picture_rows, rect_.h)) {}

void HalfBlockRenderer::render(const std::uint8_t* pixels, const std::uint8_t* palette, CellGrid& out) const {
  out.cols = cols_;
  out.rows = rows_;
  out.cells.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), Cell{});
  const Rgb border{palette[0], palette[1], palette[2]};
  // One screen pixel's colour: the weighted sum over the picture pixels it
  // covers, in units of axis_unit squared, rounded to nearest.
  const auto pixel = [&](int x, int y) -> Rgb {
    if (x < rect_.x || x >= rect_.x + rect_.w || y < rect_.y || y >= rect_.y + rect_.h) return border;
    const int sx = x - rect_.x, sy = y - rect_.y;
    std::uint64_t r = 0, g = 0, b = 0;
    const int fy = down_.first[sy], ny = down_.count[sy], oy = down_.offset[sy];
    const int fx = across_.first[sx], nx = across_.count[sx], ox = across_.offset[sx];
    for (int ty = 0; ty < ny; ++ty) {
      const std::uint32_t wy = down_.weights[oy + ty];
      const std::uint8_t* row = pixels + (fy + ty) * picture_columns + fx;
      for (int tx = 0; tx < nx; ++tx) {
        const std::uint64_t w = std::uint64_t{wy} * across_.weights[ox + tx];
        const std::uint8_t* c = palette + 3 * row[tx];
        r += w * c[0];
        g += w * c[1];
        b += w * c[2];
      }
    }
    constexpr std::uint64_t whole = std::uint64_t{axis_unit} * axis_unit;
    return Rgb{static_cast<std::uint8_t>((r + whole / 2) / whole), static_cast<std::uint8_t>((g + whole / 2) / whole),
               static_cast<std::uint8_t>((b + whole / 2) / whole)};
  };
  for (int row = 0; row < rows_; ++row)
    for (int col = 0; col < cols_; ++col) {
      Cell& cell = out.cells[static_cast<std::size_t>(row * cols_ + col)];
      cell.top = pixel(col, 2 * row);
      cell.bottom = pixel(col, 2 * row + 1);
    }
}

}  // namespace retrace
