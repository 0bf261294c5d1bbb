#pragma once
// The picture as terminal cells: each cell shows the upper-half block, its
// foreground the top half and its background the bottom half, so a cell row
// holds two rows of square screen pixels (cells are taken as twice as tall as
// wide). The 4:3 picture is placed on that grid as the window places it
// (platform/screen_geometry.h), and each half cell takes the picture pixels
// under it by the area they cover, the sharp look's rule
// (platform/screen_look.h), here without its limit of three taps, so that a
// half cell smaller than two picture pixels still averages all it covers.
// Colour 0 fills the rest, as a monitor's border.

#include <cstdint>
#include <vector>

#include "platform/screen_geometry.h"

namespace retrace {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A cell of the picture (text 0: the upper half block, or a space where
// both halves are alike), or of text over it: the character `text` in `top`
// on `bottom`.
struct Cell {
  Rgb top, bottom;
  char32_t text = 0;
  bool operator==(const Cell&) const = default;
};

// A grid of cells, row-major.
struct CellGrid {
  int cols = 0, rows = 0;
  std::vector<Cell> cells;
  const Cell& at(int col, int row) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

// The area shares along one axis: screen pixel j takes picture pixels
// first[j] .. first[j] + count[j] - 1 with weights[offset[j] + t], in units
// of 1/axis_unit that add up to exactly axis_unit for every screen pixel (so
// that a plain colour stays exactly that colour).
inline constexpr std::uint32_t axis_unit = 4096;
struct AxisShares {
  std::vector<int> first, count, offset;
  std::vector<std::uint16_t> weights;
};
AxisShares area_shares(int picture_pixels, int screen_pixels);

// Where the picture lies on a grid of cols x rows cells, in half cells: x
// and w in columns, y and h in half rows (2 * rows in all).
ScreenRect block_picture_rect(int cols, int rows);

// Turns pictures into cell grids for one grid size; the shares are worked
// out once for that size.
class HalfBlockRenderer {
 public:
  HalfBlockRenderer(int cols, int rows);
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  const ScreenRect& picture_rect() const { return rect_; }

  // `pixels`: 320x200 palette indices; `palette`: 256 entries of 8-bit red,
  // green, blue.
  void render(const std::uint8_t* pixels, const std::uint8_t* palette, CellGrid& out) const;

 private:
  int cols_, rows_;
  ScreenRect rect_;
  AxisShares across_, down_;
};

}  // namespace retrace
