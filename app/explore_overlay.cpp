/*
 * Draws the explorer's information box, timeline bar and inspector as RGBA pixels in memory. Each
 * draw function sizes its image first, which clears it, then paints back to front, since a later
 * fill replaces earlier pixels rather than blending with them. Text and boxes end up in fill_rect,
 * which clips to the image; only the page pictures are written straight into the buffer. The
 * geometry comes from timeline_bar and inspector_layout, which drawing and mouse lookup both use,
 * so a change there moves both together.
 */
#include "app/explore_overlay.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/explore_controller.h"
#include "platform/colours.h"
#include "platform/font8x8.h"
#include "runtime/show_periods.h"

namespace retrace {

namespace {

constexpr std::uint32_t text_colour = 0xF0F0F0FF;
constexpr std::uint32_t dim_text = 0xA0A0A0FF;
// Black with alpha 0xB0, 176 of 255, so about 69% opaque. The text drawn over it has alpha 0xFF
// and replaces these pixels outright.
constexpr std::uint32_t box_colour = 0x000000B0;

// Splits 0xRRGGBBAA by shifts, so the bytes land as red, green, blue, alpha whatever the machine's
// byte order.
void put(std::uint8_t* p, std::uint32_t colour) {
  p[0] = static_cast<std::uint8_t>(colour >> 24);
  p[1] = static_cast<std::uint8_t>(colour >> 16);
  p[2] = static_cast<std::uint8_t>(colour >> 8);
  p[3] = static_cast<std::uint8_t>(colour);
}

// A section's name as the overlays show it.
std::string section_text(const Section& section) {
  return std::string(section.title) + (section.in_relief ? " in relief" : "");
}

}  // namespace

// Negative sizes become 0, giving an empty image. All old pixels are lost to transparent black,
// and the buffer may move, so a pointer taken from rgba earlier must not be used after this.
void RgbaImage::resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

void RgbaImage::fill(std::uint32_t colour) { fill_rect(0, 0, width, height, colour); }

void RgbaImage::fill_rect(int x, int y, int w, int h, std::uint32_t colour) {
  // Clips to the image: a rectangle partly outside loses that part, and one wholly outside, or
  // with a negative size, leaves a loop range empty and draws nothing.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  for (int row = y0; row < y1; ++row) {
    std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(row) * width + x0) * 4;
    for (int col = x0; col < x1; ++col, p += 4) put(p, colour);
  }
}

// Paints only the set bits of each glyph, so the background shows between them. There is no line
// breaking: text past the right edge is clipped away by fill_rect.
void RgbaImage::text(int x, int y, int scale, const std::string& text, std::uint32_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The mask keeps the code in 0-127. Each glyph is 8 bytes, one per row, with the top bit
    // leftmost.
    const unsigned code = static_cast<unsigned char>(text[i]) & 127;
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t bits = font8x8[code * 8 + static_cast<unsigned>(row)];
      for (int col = 0; col < 8; ++col)
        if (bits & (0x80 >> col))
          fill_rect(x + (static_cast<int>(i) * 8 + col) * scale, y + row * scale, scale, scale, colour);
    }
  }
}

// One font pixel per 360 rows of window: 1080 rows give 3, anything under 720 gives 1, and 2880 or
// more gives 8.
int overlay_scale(int window_height) { return std::clamp(window_height / 360, 1, 8); }

// The labels are padded to 8 characters so that the values line up in the fixed-width font. Frame
// 0 stands for the boot sequence and is shown in words.
std::vector<std::string> info_text(const InfoLines& info) {
  return {
      "period  " + std::to_string(info.period) + " / " + std::to_string(info.last_period),
      "time    " + period_time_text(info.period) + " / " + period_time_text(info.last_period),
      "frame   " + (info.frame == 0 ? std::string("boot sequence") : std::to_string(info.frame)),
      "section " + section_text(section_of(info.period)),
      "speed   " + ExploreController::speed_text(info.speed) + (info.paused ? "  paused" : "  playing"),
  };
}

std::string info_header(const InfoLines& info) {
  return "period " + std::to_string(info.period) + "/" + std::to_string(info.last_period) + "  " +
         period_time_text(info.period) + "  " +
         (info.frame == 0 ? std::string("boot") : "frame " + std::to_string(info.frame)) + "  " +
         section_text(section_of(info.period)) + "  " + ExploreController::speed_text(info.speed) +
         (info.paused ? " paused" : "");
}

void draw_info(RgbaImage& out, const std::vector<std::string>& lines, int scale) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // A glyph fills 8 of the 10 rows of a line, so the last line's 2 spare rows are taken off the
  // height. At scale 2, five lines of 30 characters give 30 * 16 + 16 = 496 by 100 + 16 - 4 = 112
  // pixels.
  const int pad = 4 * scale, line_height = 10 * scale;
  out.resize(static_cast<int>(longest) * 8 * scale + 2 * pad,
             static_cast<int>(lines.size()) * line_height + 2 * pad - 2 * scale);
  out.fill(box_colour);
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.text(pad, pad + static_cast<int>(i) * line_height, scale, lines[i], text_colour);
}

TimelineBar timeline_bar(int width, int scale) {
  TimelineBar bar;
  bar.height = 20 * scale;
  // Capping the margin at a quarter of the width leaves the track at least half of a narrow
  // window.
  bar.margin = std::min(8 * scale, width / 4);
  return bar;
}

void draw_timeline(RgbaImage& out, int width, int scale, std::uint32_t period, std::uint32_t last_period) {
  const TimelineBar bar = timeline_bar(width, scale);
  out.resize(width, bar.height);
  out.fill(box_colour);
  const int track_w = std::max(width - 2 * bar.margin, 1);
  const int track_y = 12 * scale, track_h = 4 * scale;
  // Maps period 0 to the track's left edge and last_period to its right edge, in 64 bits so the
  // product can't overflow an int. With margin 16, a track of 1248 and last_period 2496, period
  // 1248 lands at 16 + 624 = 640. A last_period of 0 divides by 1 instead.
  const auto x_of = [&](std::uint32_t p) {
    return bar.margin + static_cast<int>(std::int64_t{p} * track_w / std::max<std::uint32_t>(last_period, 1));
  };
  out.fill_rect(bar.margin, track_y, track_w, track_h, 0x505050FF);
  out.fill_rect(bar.margin, track_y, x_of(period) - bar.margin, track_h, 0xC8C8C8FF);
  for (const Section& s : show_sections()) {
    // Stopping here relies on show_sections() being in ascending order of first_period.
    if (s.first_period > last_period) break;
    out.fill_rect(x_of(s.first_period), track_y - 2 * scale, std::max(scale, 1), track_h + 4 * scale, 0xFFC040FF);
  }
  // The marker, centred on the period.
  out.fill_rect(x_of(period) - scale, track_y - 3 * scale, 2 * scale + 1, track_h + 6 * scale, 0xFFFFFFFF);
  // Drawn last because the marker's top, at 9 * scale, reaches into the label's bottom rows, which
  // end at 10 * scale.
  const std::string label =
      period_time_text(period) + "  " + std::to_string(period) + "  " + section_text(section_of(period));
  out.text(bar.margin, 2 * scale, scale, label, text_colour);
}

// The inverse of x_of in draw_timeline. Columns beyond the track clamp to period 0 or last_period,
// so a drag may leave the track at either end. Adding half the divisor rounds to nearest: 50 along
// a track of 100 with last_period 7 gives (700 + 100) / 200 = 4.
std::uint32_t timeline_period_at(int x, int width, int scale, std::uint32_t last_period) {
  const TimelineBar bar = timeline_bar(width, scale);
  const int track_w = std::max(width - 2 * bar.margin, 1);
  const std::int64_t along = std::clamp(x - bar.margin, 0, track_w);
  // The nearest period to the column's position.
  return static_cast<std::uint32_t>((along * last_period * 2 + track_w) / (2 * std::int64_t{track_w}));
}

namespace {

// One page drawn into a rectangle of the inspector, as the show uses it: the
// pages that are drawn into or shown in their picture view (320x200 in the
// screen's 4:3 shape), the others as the 256x256 maps they hold.
struct PageTile {
  int x = 0, y = 0, w = 0, h = 0;  // the page's picture within the tile
  bool picture_view = true;
};

PageTile fit_page(int x, int y, int w, int h, bool picture_view) {
  // Width over height of the view as shown: 4:3, or square for a map.
  const int aspect_w = picture_view ? 4 : 1, aspect_h = picture_view ? 3 : 1;
  PageTile t;
  t.picture_view = picture_view;
  // The largest picture of that shape that fits, centred in the space left over. For a 4:3 view in
  // 424x300, the height allows 300 * 4 / 3 = 400, so it is 400x300 and moves right by 12. Too
  // little room gives a size of 0 or less, which draw_inspector skips.
  t.w = std::min(w, h * aspect_w / aspect_h);
  t.h = t.w * aspect_h / aspect_w;
  t.x = x + (w - t.w) / 2;
  t.y = y + (h - t.h) / 2;
  return t;
}

// Nearest-pixel scaling with no clipping, so the tile must lie wholly inside an image already
// resized.
void draw_page(RgbaImage& out, const PageTile& t, const ImagePage& page, const std::array<std::uint32_t, 256>& rgba) {
  const int cols = t.picture_view ? screen_width : 256, rows = t.picture_view ? screen_height : 256;
  for (int y = 0; y < t.h; ++y) {
    const int v = y * rows / std::max(t.h, 1);
    std::uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(t.y + y) * out.width + t.x) * 4;
    for (int x = 0; x < t.w; ++x, p += 4) {
      const int u = x * cols / std::max(t.w, 1);
      const std::uint32_t c = rgba[page.bytes[static_cast<std::size_t>(v * cols + u)]];
      // The table's words already hold red, green, blue, alpha in memory order, so they are copied
      // as they are; put() would reorder them on a little-endian machine.
      std::memcpy(p, &c, 4);
    }
  }
}

// Gives a label suffix such as ": draw, map", as one page can have several roles. It is empty for
// a page with none, which draw_inspector uses to dim the label.
std::string roles_of(Page page, const PageRoles& roles) {
  std::string text;
  const auto add = [&](bool has, const char* role) {
    if (!has) return;
    text += text.empty() ? ": " : ", ";
    text += role;
  };
  add(roles.draw == page, "draw");
  add(roles.show == page, "show");
  add(roles.map == page, "map");
  return text;
}

std::string levels_text(const std::uint8_t* dac, int entry) {
  return std::to_string(dac[3 * entry]) + " " + std::to_string(dac[3 * entry + 1]) + " " +
         std::to_string(dac[3 * entry + 2]);
}

}  // namespace

// Layout and drawing must both use this scale. A 1280x720 window gives min(2, 1280 / 576) = 2,
// while 1000x1080 falls from 3 to 1 because of its width.
int inspector_scale(int width, int height) {
  // The header line must fit across: about 72 characters.
  return std::max(1, std::min(overlay_scale(height), width / (8 * 72)));
}

std::vector<std::string> wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    const std::string word = text.substr(at, space - at);
    // The 1 counts the joining space. At 10 columns, "levels:" and "red" would need 7 + 1 + 3 =
    // 11, so "red" starts a new line. An empty line takes its word whatever the length.
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = space + 1;
  }
  // Empty text yields no lines at all, so the inspector draws no note when nothing is hovered.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

InspectorLayout inspector_layout(int width, int height, const PageRoles& roles) {
  InspectorLayout layout;
  const int scale = inspector_scale(width, height);
  const int m = 6 * scale, line = 10 * scale;
  // The pages on the left, two by two; the colour table on the right.
  const int top = m + line + m;
  // The height limit keeps room for the heading and about four lines of notes around the square
  // table. The floor of 16 leaves one pixel for each of the 16 columns. At 1280x720, scale 2, this
  // is min(384, 564) = 384, so each cell is 24.
  const int palette_w = std::max(std::min(width * 3 / 10, height - top - m - 5 * line), 16);
  const int pages_w = width - palette_w - 3 * m;
  const int tile_w = (pages_w - m) / 2, tile_h = (height - top - m) / 2;
  for (int p = 0; p < page_count; ++p) {
    const Page name = static_cast<Page>(p);
    InspectorLayout::Tile& tile = layout.pages[static_cast<std::size_t>(p)];
    tile.label_x = m + (p % 2) * (tile_w + m);
    tile.label_y = top + (p / 2) * tile_h;
    // A page that is only mapped, or has no role, gets the square view, so a tile can change shape
    // from one period to the next.
    tile.picture_view = roles.draw == name || roles.show == name;
    const PageTile t = fit_page(tile.label_x, tile.label_y + line, tile_w, tile_h - line - m, tile.picture_view);
    tile.x = t.x, tile.y = t.y, tile.w = t.w, tile.h = t.h;
  }
  layout.palette_x = width - palette_w - m;
  layout.palette_y = top + line;
  layout.cell = std::max(palette_w / 16, 1);
  layout.notes_y = layout.palette_y + 16 * layout.cell + m;
  layout.notes_columns = std::max(palette_w / (8 * scale), 8);
  return layout;
}

void draw_inspector(RgbaImage& out, int width, int height, const PeriodPicture& picture, const PeriodPages& pages,
                    const InspectorView& view, const std::string& header) {
  out.resize(width, height);
  out.fill(0x101010FF);  // opaque: the picture behind would show through the pages
  const int scale = inspector_scale(width, height);
  const int m = 6 * scale, line = 10 * scale;
  std::array<std::uint32_t, 256> rgba{};
  // Fills the words byte by byte in RGBA order. They are therefore not 0xRRGGBBAA values and can't
  // go to fill_rect directly.
  convert_colour_table(picture.dac.data(), rgba_layout, reinterpret_cast<std::uint8_t*>(rgba.data()));
  const InspectorLayout layout = inspector_layout(width, height, pages.roles);
  out.text(m, m, scale, header, text_colour);

  static constexpr const char* names[page_count] = {"page_a", "page_b", "page_c", "page_d"};
  std::string hovered;
  for (int p = 0; p < page_count; ++p) {
    const InspectorLayout::Tile& t = layout.pages[static_cast<std::size_t>(p)];
    const std::string roles = roles_of(static_cast<Page>(p), pages.roles);
    out.text(t.label_x, t.label_y, scale, names[p] + roles + (t.picture_view ? "" : "  (as a 256x256 map)"),
             roles.empty() ? dim_text : text_colour);
    // Also keeps the divisions by t.w and t.h below from dividing by zero.
    if (t.w <= 0 || t.h <= 0) continue;
    const PageTile tile{t.x, t.y, t.w, t.h, t.picture_view};
    draw_page(out, tile, pages.pages[static_cast<std::size_t>(p)], rgba);
    if (view.mouse_x >= t.x && view.mouse_x < t.x + t.w && view.mouse_y >= t.y && view.mouse_y < t.y + t.h) {
      const int cols = t.picture_view ? screen_width : 256, rows = t.picture_view ? screen_height : 256;
      // The same scaling as draw_page, so the entry named is the one drawn under the mouse. In a
      // 400 wide picture at x 24, mouse_x 224 gives 200 * 320 / 400 = 160.
      const int u = (view.mouse_x - t.x) * cols / t.w, v = (view.mouse_y - t.y) * rows / t.h;
      const int index = pages.pages[static_cast<std::size_t>(p)].bytes[static_cast<std::size_t>(v * cols + u)];
      hovered = std::string(names[p]) + (t.picture_view ? " x " : " column ") + std::to_string(u) +
                (t.picture_view ? " y " : " row ") + std::to_string(v) + ": entry " + std::to_string(index) +
                ", levels " + levels_text(picture.dac.data(), index);
    }
  }

  const int px = layout.palette_x, grid_y = layout.palette_y, cell = layout.cell;
  out.text(px, grid_y - line, scale, "colour table", text_colour);
  for (int e = 0; e < 256; ++e) {
    const std::uint8_t* c = reinterpret_cast<const std::uint8_t*>(&rgba[static_cast<std::size_t>(e)]);
    // Rebuilds the 0xRRGGBBAA form that fill_rect takes from the bytes in memory order.
    const std::uint32_t colour = std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | 0xFF;
    // Tiny cells get no gap, which would take up too much of the swatch.
    const int gap = cell > 3 ? 1 : 0;
    out.fill_rect(px + (e % 16) * cell, grid_y + (e / 16) * cell, cell - gap, cell - gap, colour);
  }
  if (view.mouse_x >= px && view.mouse_x < px + 16 * cell && view.mouse_y >= grid_y && view.mouse_y < grid_y + 16 * cell) {
    // Row times 16 plus column: with 24 pixel cells, 54 across and 26 down is column 2 of row 1,
    // entry 18.
    const int e = (view.mouse_y - grid_y) / cell * 16 + (view.mouse_x - px) / cell;
    hovered = "entry " + std::to_string(e) + ": levels " + levels_text(picture.dac.data(), e);
    out.fill_rect(px + (e % 16) * cell, grid_y + (e / 16) * cell + cell - 2 * scale, cell, 2 * scale, 0xFFFFFFFF);
  }
  int y = layout.notes_y;
  const std::size_t columns = static_cast<std::size_t>(layout.notes_columns);
  for (const std::string& l : wrap("levels: red green blue, 0-63", columns)) {
    out.text(px, y, scale, l, dim_text);
    y += line;
  }
  // These lines follow on from the fixed note through y. Any that run below the window are
  // clipped.
  for (const std::string& l : wrap(hovered, columns)) {
    out.text(px, y, scale, l, text_colour);
    y += line;
  }
}

}  // namespace retrace
