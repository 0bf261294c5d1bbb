// Sixel and the kitty graphics protocol: libsixel encodes our own 256-entry
// palette and the indexed pixels as they are (no quantising: every pixel
// keeps its entry), and the kitty protocol's pictures are the pixels' own
// colours, opaque, deflated (terminal/kitty_graphics.h).
//
// The picture is the exact 320x200 one at 320k x 240k pixels, the shape of
// the 4:3 screen with square pixels (the enlargement that --screenshot
// --scale k writes), for the largest whole k that fits above the bottom line,
// which is left free so that no picture makes the terminal scroll. It starts
// at a cell's corner, centred; colour 0 fills the screen around it. Where not
// even k = 1 fits, or the terminal does not tell its cell size, the blocks
// draw instead.

#include <sixel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capture/palette.h"
#include "terminal/kitty_graphics.h"
#include "terminal/picture_drawer.h"

namespace retrace {

namespace {

// Where the picture goes, for one area.
struct GraphicsLayout {
  int scale = 0;  // k; 0 where not even 1 fits
  int width = 0, height = 0;          // 320k x 240k pixels
  int cell_cols = 0, cell_rows = 0;   // the cells it covers, the last ones in part
  int col = 0, row = 0;               // its top-left cell
};

GraphicsLayout graphics_layout(const DrawArea& area) {
  GraphicsLayout g;
  if (area.cell_w <= 0 || area.cell_h <= 0 || area.cols <= 0 || area.rows <= 1) return g;
  const int usable_w = area.cols * area.cell_w, usable_h = (area.rows - 1) * area.cell_h;
  g.scale = std::min(usable_w / picture_width, usable_h / (picture_height * 6 / 5));
  if (g.scale < 1) return GraphicsLayout{};
  g.width = picture_width * g.scale;
  g.height = picture_height * 6 / 5 * g.scale;
  g.cell_cols = (g.width + area.cell_w - 1) / area.cell_w;
  g.cell_rows = (g.height + area.cell_h - 1) / area.cell_h;
  g.col = (area.cols - g.cell_cols) / 2;
  g.row = (area.rows - 1 - g.cell_rows) / 2;
  return g;
}

void append_position(std::string& out, int col, int row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// The screen in colour 0 (erasing fills with the colour in force).
void append_border(std::string& out, const std::uint8_t* palette) {
  out += "\x1b[48;2;" + std::to_string(palette[0]) + ";" + std::to_string(palette[1]) + ";" +
         std::to_string(palette[2]) + "m\x1b[2J\x1b[0m";
}

// What both drawers share: the layout, the fallback to blocks, and knowing
// whether the picture changed.
class GraphicsDrawer : public PictureDrawer {
 public:
  explicit GraphicsDrawer(TermDrawing drawing) : drawing_(drawing) {}
  TermDrawing drawn_with() const override { return layout_.scale == 0 ? TermDrawing::blocks : drawing_; }
  const char* fallback_reason() const override {
    if (layout_.scale != 0) return nullptr;
    if (area_.cell_w <= 0 || area_.cell_h <= 0) return "the terminal tells no cell size in pixels";
    return "the terminal has no room for the 320x240 picture above its bottom line";
  }
  void set_area(const DrawArea& area) override {
    area_ = area;
    layout_ = graphics_layout(area);
    if (layout_.scale == 0) blocks_.set_area(area);
    invalidate();
  }
  void invalidate() override { shown_ = false; }
  void draw(const std::uint8_t* pixels, const std::uint8_t* palette, std::string& out) override {
    if (layout_.scale == 0) {
      blocks_.draw(pixels, palette, out);
      return;
    }
    const bool same_colours = shown_ && std::memcmp(palette, palette_.data(), palette_.size()) == 0;
    // The picture rows that changed, first to last.
    int first = 0, last = picture_height - 1;
    if (same_colours) {
      while (first < picture_height && std::memcmp(pixels + first * picture_width,
                                                   pixels_.data() + first * picture_width, picture_width) == 0)
        ++first;
      if (first == picture_height) return;  // what is shown already
      while (std::memcmp(pixels + last * picture_width, pixels_.data() + last * picture_width, picture_width) == 0)
        --last;
    }
    if (!shown_ || palette[0] != palette_[0] || palette[1] != palette_[1] || palette[2] != palette_[2])
      append_border(out, palette);
    std::memcpy(pixels_.data(), pixels, pixels_.size());
    std::memcpy(palette_.data(), palette, palette_.size());
    enlarged_ = enlarge_to_4_3(pixels, layout_.scale);
    // The enlarged rows those picture rows became, widened to whole cells.
    const int top = first * layout_.height / picture_height;
    const int bottom = ((last + 1) * layout_.height + picture_height - 1) / picture_height;
    const int cell_first = top / area_.cell_h;
    const int cell_last = (bottom - 1) / area_.cell_h;
    const int from = cell_first * area_.cell_h;
    const int to = std::min((cell_last + 1) * area_.cell_h, layout_.height);
    draw_rows(from, to, layout_.row + cell_first, out);
    shown_ = true;
  }

 protected:
  // Appends what draws enlarged rows [from, to) with their top at cell row
  // `cell_row` (the picture's own column).
  virtual void draw_rows(int from, int to, int cell_row, std::string& out) = 0;

  DrawArea area_;
  GraphicsLayout layout_;
  IndexedPicture enlarged_;
  std::array<std::uint8_t, 256 * 3> palette_{};

 private:
  TermDrawing drawing_;
  BlocksDrawer blocks_;
  std::array<std::uint8_t, 64000> pixels_{};
  bool shown_ = false;
};

class SixelDrawer : public GraphicsDrawer {
 public:
  SixelDrawer() : GraphicsDrawer(TermDrawing::sixel) {
    sixel_output_new(&output_, &SixelDrawer::collect, this, nullptr);
    sixel_dither_new(&dither_, 256, nullptr);
    sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
  }
  ~SixelDrawer() override {
    if (dither_) sixel_dither_unref(dither_);
    if (output_) sixel_output_unref(output_);
  }
  bool ready() const { return output_ != nullptr && dither_ != nullptr; }

 private:
  static int collect(char* data, int size, void* self) {
    static_cast<SixelDrawer*>(self)->target_->append(data, static_cast<std::size_t>(size));
    return size;
  }
  void draw_rows(int from, int to, int cell_row, std::string& out) override {
    sixel_dither_set_palette(dither_, palette_.data());
    append_position(out, layout_.col, cell_row);
    target_ = &out;
    sixel_encode(enlarged_.pixels.data() + static_cast<std::size_t>(from) * static_cast<std::size_t>(enlarged_.width),
                 enlarged_.width, to - from, 8, dither_, output_);
    target_ = nullptr;
  }
  sixel_output_t* output_ = nullptr;
  sixel_dither_t* dither_ = nullptr;
  std::string* target_ = nullptr;
};

class KittyDrawer : public GraphicsDrawer {
 public:
  KittyDrawer() : GraphicsDrawer(TermDrawing::kitty) {}

 private:
  void draw_rows(int, int, int, std::string& out) override {
    // Each picture whole, replacing the one before: a band over part of it
    // would be one more picture for the terminal to keep.
    const auto pixels = static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.height);
    rgb_.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
      std::memcpy(rgb_.data() + i * 3, palette_.data() + enlarged_.pixels[i] * 3, 3);
    out += kitty_delete_all;  // the picture before
    append_position(out, layout_.col, layout_.row);
    encoder_.append_picture(rgb_.data(), layout_.width, layout_.height, out);
  }
  std::vector<std::uint8_t> rgb_;
  KittyEncoder encoder_;
};

}  // namespace

std::unique_ptr<PictureDrawer> make_graphics_drawer(TermDrawing drawing) {
  if (drawing == TermDrawing::sixel) {
    auto drawer = std::make_unique<SixelDrawer>();
    if (drawer->ready()) return drawer;
  } else if (drawing == TermDrawing::kitty) {
    return std::make_unique<KittyDrawer>();
  }
  return nullptr;
}

}  // namespace retrace
