// Sixel and the kitty graphics protocol, each drawn by a library: libsixel
// encodes our own 256-entry palette and the indexed pixels as they are (no
// quantising: every pixel keeps its entry), and chafa writes the kitty
// protocol's sequences for the pixels as they are (its canvas is made the
// picture's own size, so it does not scale).
//
// The picture is the exact 320x200 one at 320k x 240k pixels, the shape of
// the 4:3 screen with square pixels (the enlargement that --screenshot
// --scale k writes), for the largest whole k that fits above the bottom line,
// which is left free so that no picture makes the terminal scroll. It starts
// at a cell's corner, centred; colour 0 fills the screen around it. Where not
// even k = 1 fits, or the terminal does not tell its cell size, the blocks
// draw instead.

#include <chafa.h>
#include <sixel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capture/palette.h"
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
  BlocksDrawer blocks_;
  std::array<std::uint8_t, 64000> pixels_{};
  bool shown_ = false;
};

class SixelDrawer : public GraphicsDrawer {
 public:
  SixelDrawer() {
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
  KittyDrawer() {
    // The kitty protocol's sequences as chafa knows them for the terminal
    // that brought it.
    gchar* env[] = {const_cast<gchar*>("TERM=xterm-kitty"), nullptr};
    term_info_ = chafa_term_db_detect(chafa_term_db_get_default(), env);
  }
  ~KittyDrawer() override {
    if (term_info_) chafa_term_info_unref(term_info_);
  }

 private:
  void draw_rows(int from, int to, int cell_row, std::string& out) override {
    // Each picture whole, replacing the one before: a band over part of it
    // would be one more picture for the terminal to keep.
    from = 0;
    to = layout_.height;
    cell_row = layout_.row;
    // The rows as whole cells, colour 0 past the picture's right and bottom
    // edges, so that the canvas is exactly their size.
    const int cell_rows = (to - from + area_.cell_h - 1) / area_.cell_h;
    const int w = layout_.cell_cols * area_.cell_w, h = cell_rows * area_.cell_h;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
      const int source = from + y;
      for (int x = 0; x < w; ++x) {
        const int index = source < layout_.height && x < layout_.width
                              ? enlarged_.pixels[static_cast<std::size_t>(source) * static_cast<std::size_t>(enlarged_.width) +
                                                 static_cast<std::size_t>(x)]
                              : 0;
        std::memcpy(row + x * 3, palette_.data() + index * 3, 3);
      }
    }
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_geometry(config, layout_.cell_cols, cell_rows);
    chafa_canvas_config_set_cell_geometry(config, area_.cell_w, area_.cell_h);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), w, h, w * 3);
    GString* printed = chafa_canvas_print(canvas, term_info_);
    out += "\x1b_Ga=d\x1b\\";  // the picture before
    append_position(out, layout_.col, cell_row);
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
  }
  ChafaTermInfo* term_info_ = nullptr;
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
