#pragma once
// How a picture reaches the terminal: the bytes that make the screen show it,
// given what the screen already shows. One drawer per way of drawing:
// blocks (ours, terminal/half_blocks.h), sixel and kitty (a library's
// encoders, terminal/graphics_drawers.cpp).

#include <cstdint>
#include <memory>
#include <string>

#include "terminal/block_writer.h"
#include "terminal/capabilities.h"
#include "terminal/half_blocks.h"

namespace retrace {

// The area the picture may use: cols x rows cells from the top-left, each
// cell cell_w x cell_h pixels (0 where unknown; blocks do not need it).
struct DrawArea {
  int cols = 0, rows = 0, cell_w = 0, cell_h = 0;
  bool operator==(const DrawArea&) const = default;
};

class PictureDrawer {
 public:
  virtual ~PictureDrawer() = default;
  // A new area: the next draw draws everything.
  virtual void set_area(const DrawArea& area) = 0;
  // Appends to `out` what shows the picture (320x200 palette indices, and
  // 256 entries of 8-bit red, green, blue); nothing where it is what the
  // screen shows already.
  virtual void draw(const std::uint8_t* pixels, const std::uint8_t* palette, std::string& out) = 0;
  // Forgets what the screen shows: the next draw draws everything.
  virtual void invalidate() = 0;
  // How the pictures of the present area are drawn: the drawer's own way,
  // or blocks where a sixel or kitty drawer falls back to them.
  virtual TermDrawing drawn_with() const = 0;
  // Why a sixel or kitty drawer falls back to blocks in the present area;
  // null where it does not.
  virtual const char* fallback_reason() const { return nullptr; }
};

// The half blocks, only the cells that changed.
class BlocksDrawer : public PictureDrawer {
 public:
  void set_area(const DrawArea& area) override {
    renderer_ = HalfBlockRenderer(area.cols, area.rows);
    invalidate();
  }
  void draw(const std::uint8_t* pixels, const std::uint8_t* palette, std::string& out) override {
    renderer_.render(pixels, palette, next_);
    write_cells(shown_, next_, 0, 0, out);
    std::swap(shown_, next_);
  }
  void invalidate() override { shown_ = CellGrid{}; }
  TermDrawing drawn_with() const override { return TermDrawing::blocks; }

 private:
  HalfBlockRenderer renderer_{0, 0};
  CellGrid shown_, next_;
};

// The drawer for sixel or kitty (null for any other drawing). Where the
// terminal tells no cell size, or the area has no room for the 320x240
// picture above the bottom line, it draws blocks.
std::unique_ptr<PictureDrawer> make_graphics_drawer(TermDrawing drawing);

}  // namespace retrace
