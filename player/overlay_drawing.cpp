/*
 * Paints each overlay of a finished layout into its own RGBA image and hands back the images in
 * painting order. draw_overlays takes the boxes and the already fitted text from the layout, and
 * the mouse, the messages and the bar's position from the player state. Filled areas and glyphs go
 * through RgbaImage::fill_rect, which clips to the image, while page pixels are copied straight
 * into it. inspector_hover undoes the inspector's scaling to name the pixel or swatch under the
 * mouse. Nothing is kept between calls.
 */
#include "player/overlay_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/colours.h"
#include "platform/font8x8.h"
#include "runtime/show_periods.h"

namespace retrace {

namespace {

constexpr std::uint32_t text_colour = 0xF0F0F0FF;
constexpr std::uint32_t dim_text = 0xA0A0A0FF;
constexpr std::uint32_t error_text = 0xFF9080FF;
// Opaque: a translucent box lets the picture's own text show through.
constexpr std::uint32_t box_colour = 0x181818FF;
constexpr std::uint32_t inspector_colour = 0x101010FF;

// Shifts rather than a word copy, so the bytes land as red, green, blue, alpha on any byte order:
// 0xFFC040FF becomes 255, 192, 64, 255.
void put(std::uint8_t* p, std::uint32_t colour) {
  p[0] = static_cast<std::uint8_t>(colour >> 24);
  p[1] = static_cast<std::uint8_t>(colour >> 16);
  p[2] = static_cast<std::uint8_t>(colour >> 8);
  p[3] = static_cast<std::uint8_t>(colour);
}

// An entry's three levels lie side by side in the table, so entry 17 reads bytes 51 to 53.
// to_string prints them as numbers, not characters.
std::string levels_text(const std::uint8_t* dac, int entry) {
  return std::to_string(dac[3 * entry]) + " " + std::to_string(dac[3 * entry + 1]) + " " +
         std::to_string(dac[3 * entry + 2]);
}

// A text box as its own piece: the box filled, the lines in it.
OverlayPiece text_piece(const TextBox& t, int unit, std::uint32_t colour) {
  OverlayPiece piece;
  piece.box = t.box;
  piece.image.resize(t.box.w, t.box.h);
  piece.image.fill(box_colour);
  const int pad = box_padding(unit);
  // Coordinates here count from the piece's own corner, not the drawable's: at unit 2 the lines
  // start at y 6, 26 and 46.
  for (std::size_t i = 0; i < t.lines.size(); ++i)
    piece.image.text(pad, pad + static_cast<int>(i) * line_height(unit), unit, t.lines[i], colour);
  return piece;
}

// Scales by nearest pixel: each target pixel looks up its source, so nothing is skipped or left
// unwritten in the tile. With a 160x120 tile in the picture view, row 119 reads page row 119 * 200
// / 120 = 198. Since y stays below t.h, v stays below rows. The map view reads up to byte 255 *
// 256 + 255 = 65535, so the page must hold that many.
void draw_page(RgbaImage& out, const Box& t, bool picture_view, const ImagePage& page,
               const std::array<std::uint32_t, 256>& rgba) {
  const int cols = picture_view ? screen_width : 256, rows = picture_view ? screen_height : 256;
  for (int y = 0; y < t.h; ++y) {
    const int v = y * rows / std::max(t.h, 1);
    // This pointer is not clipped as fill_rect's is: the tile has to lie wholly inside the image.
    std::uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(t.y + y) * out.width + t.x) * 4;
    for (int x = 0; x < t.w; ++x, p += 4) {
      const int u = x * cols / std::max(t.w, 1);
      const std::uint32_t c = rgba[page.bytes[static_cast<std::size_t>(v * cols + u)]];
      // The table already holds its bytes in image order, so they are copied as they lie. Passing
      // the word to put() would reverse them on a little-endian machine.
      std::memcpy(p, &c, 4);
    }
  }
}

// Later fills cover earlier ones: the whole track, the part played, the section ticks, then the
// marker on top.
OverlayPiece bar_piece(const OverlayLayout& l, const PlayerState& state) {
  const int unit = l.unit;
  OverlayPiece piece;
  piece.box = l.bar;
  RgbaImage& out = piece.image;
  out.resize(l.bar.w, l.bar.h);
  out.fill(box_colour);
  // In the piece's own coordinates.
  Box track = l.track;
  // The layout gives the track in drawable coordinates, but this image starts at the bar's corner.
  // x_of works on the shifted track, so every x it gives is already the piece's own.
  track.x -= l.bar.x;
  track.y -= l.bar.y;
  const auto x_of = [&](std::uint32_t p) { return track_x_of(p, track, state.last_period); };
  out.fill_rect(track.x, track.y, track.w, track.h, 0x505050FF);
  out.fill_rect(track.x, track.y, x_of(state.period) - track.x, track.h, 0xC8C8C8FF);
  for (const Section& s : show_sections()) {
    // Stopping at the first section past the end relies on show_sections() being in rising order
    // of first_period.
    if (s.first_period > state.last_period) break;
    out.fill_rect(x_of(s.first_period), track.y - 2 * unit, unit, track.h + 4 * unit, 0xFFC040FF);
  }
  // The marker, centred on the period.
  out.fill_rect(x_of(state.period) - unit, track.y - 3 * unit, 2 * unit + 1, track.h + 6 * unit, 0xFFFFFFFF);
  out.text(track.x, 2 * unit, unit, l.bar_label, text_colour);
  return piece;
}

}  // namespace

// Old pixels are dropped, not kept: the whole image becomes zero bytes. A negative size counts as
// 0 and gives an empty image.
void RgbaImage::resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

void RgbaImage::fill(std::uint32_t colour) { fill_rect(0, 0, width, height, colour); }

// Replaces pixels, alpha included, with no blending. The rectangle is cut to the image first: x =
// -2 with w = 5 fills columns 0 to 2, and an empty or negative size writes nothing.
void RgbaImage::fill_rect(int x, int y, int w, int h, std::uint32_t colour) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  for (int row = y0; row < y1; ++row) {
    std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(row) * width + x0) * 4;
    for (int col = x0; col < x1; ++col, p += 4) put(p, colour);
  }
}

// Only set font bits are painted, so the background must be filled beforehand. The top bit is the
// leftmost pixel, and each character advances 8 units: at unit 2 the third one starts 32 pixels
// in. Newlines are not treated specially.
void RgbaImage::text(int x, int y, int unit, const std::string& text, std::uint32_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The mask keeps the index within 128 glyphs; it also takes a negative char out of play.
    const unsigned code = static_cast<unsigned char>(text[i]) & 127;
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t bits = font8x8[code * 8 + static_cast<unsigned>(row)];
      for (int col = 0; col < 8; ++col)
        if (bits & (0x80 >> col))
          fill_rect(x + (static_cast<int>(i) * 8 + col) * unit, y + row * unit, unit, unit, colour);
    }
  }
}

std::string inspector_hover(const InspectorLayout& l, const PeriodPicture& picture, const PeriodPages& pages,
                            int mouse_x, int mouse_y) {
  static constexpr const char* names[page_count] = {"page_a", "page_b", "page_c", "page_d"};
  for (int p = 0; p < page_count; ++p) {
    const InspectorTile& t = l.pages[static_cast<std::size_t>(p)];
    if (!t.picture.contains(mouse_x, mouse_y)) continue;
    const int cols = t.picture_view ? screen_width : 256, rows = t.picture_view ? screen_height : 256;
    // The same scaling as draw_page, so the text names the pixel actually drawn there: 40 pixels
    // into a 160 wide picture tile is u = 40 * 320 / 160 = 80. contains() is true only for a
    // positive width and height, so neither division is by zero.
    const int u = (mouse_x - t.picture.x) * cols / t.picture.w, v = (mouse_y - t.picture.y) * rows / t.picture.h;
    const int index = pages.pages[static_cast<std::size_t>(p)].bytes[static_cast<std::size_t>(v * cols + u)];
    return std::string(names[p]) + (t.picture_view ? " x " : " column ") + std::to_string(u) +
           (t.picture_view ? " y " : " row ") + std::to_string(v) + ": entry " + std::to_string(index) + ", levels " +
           levels_text(picture.dac.data(), index);
  }
  if (l.palette.contains(mouse_x, mouse_y)) {
    // The division by cell must come before the times 16. With cell 6, a mouse 20 right and 13
    // down is in row 2, column 3: entry 35.
    const int e = (mouse_y - l.palette.y) / l.cell * 16 + (mouse_x - l.palette.x) / l.cell;
    return "entry " + std::to_string(e) + ": levels " + levels_text(picture.dac.data(), e);
  }
  return {};
}

void draw_overlays(const OverlayLayout& l, const PlayerState& state, const PeriodPicture& picture,
                   const PeriodPages* pages, std::vector<OverlayPiece>& out) {
  out.clear();
  const int unit = l.unit;
  // Without pages the inspector is left out even if the layout has one. Its boxes are used
  // unshifted both for drawing and against the mouse, which agrees only while in.area starts at
  // the drawable's origin.
  if (l.has_inspector && pages != nullptr) {
    const InspectorLayout& in = l.inspector;
    OverlayPiece piece;
    piece.box = in.area;
    RgbaImage& img = piece.image;
    img.resize(in.area.w, in.area.h);
    img.fill(inspector_colour);
    std::array<std::uint32_t, 256> rgba{};
    convert_colour_table(picture.dac.data(), rgba_layout, reinterpret_cast<std::uint8_t*>(rgba.data()));
    for (std::size_t i = 0; i < in.header.lines.size(); ++i)
      img.text(in.header.box.x + box_padding(unit), in.header.box.y + box_padding(unit) + int(i) * line_height(unit),
               unit, in.header.lines[i], text_colour);
    for (int p = 0; p < page_count; ++p) {
      const InspectorTile& t = in.pages[static_cast<std::size_t>(p)];
      const Page page = static_cast<Page>(p);
      // A page with at least one of the three roles gets a bright label, one with none a dim
      // label.
      const bool used = pages->roles.draw == page || pages->roles.show == page || pages->roles.map == page;
      if (!t.label.empty()) img.text(t.label.x, t.label.y, unit, t.label_text, used ? text_colour : dim_text);
      if (!t.picture.empty()) draw_page(img, t.picture, t.picture_view, pages->pages[static_cast<std::size_t>(p)], rgba);
    }
    if (!in.palette_label.empty()) img.text(in.palette_label.x, in.palette_label.y, unit, in.palette_label_text, text_colour);
    // Swatches get a one-pixel gap only from cell 4 up; at 3 or less it would eat too much of the
    // colour.
    const int cell = in.cell, gap = cell > 3 ? 1 : 0;
    for (int e = 0; e < 256; ++e) {
      const std::uint8_t* c = reinterpret_cast<const std::uint8_t*>(&rgba[static_cast<std::size_t>(e)]);
      // fill_rect wants 0xRRGGBBAA, so the word is put together again from the table's bytes, with
      // alpha forced to opaque.
      const std::uint32_t colour =
          std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | 0xFF;
      img.fill_rect(in.palette.x + (e % 16) * cell, in.palette.y + (e / 16) * cell, cell - gap, cell - gap, colour);
    }
    if (in.palette.contains(state.mouse_x, state.mouse_y)) {
      const int e = (state.mouse_y - in.palette.y) / cell * 16 + (state.mouse_x - in.palette.x) / cell;
      // A white strip along the bottom of the swatch under the mouse, a fifth of its height but at
      // least one pixel: 2 pixels for cell 12. It follows the swatch loop, which would paint over
      // it.
      img.fill_rect(in.palette.x + (e % 16) * cell, in.palette.y + (e / 16) * cell + cell - std::max(cell / 5, 1), cell,
                    std::max(cell / 5, 1), 0xFFFFFFFF);
    }
    if (in.notes_lines > 0) {
      const std::size_t columns = static_cast<std::size_t>(in.notes.box.w / glyph_size(unit));
      std::vector<std::string> notes = wrap("levels: red green blue, 0-63", columns);
      for (const std::string& line : wrap(inspector_hover(in, picture, *pages, state.mouse_x, state.mouse_y), columns))
        notes.push_back(line);
      // The legend and the hover text share the room, so the cut comes after both are wrapped and
      // joined.
      notes = first_rows(notes, static_cast<std::size_t>(in.notes_lines), columns);
      for (int i = 0; i < static_cast<int>(notes.size()); ++i)
        img.text(in.notes.box.x, in.notes.box.y + i * line_height(unit), unit, notes[static_cast<std::size_t>(i)],
                 i == 0 ? dim_text : text_colour);
    }
    out.push_back(std::move(piece));
  }
  if (l.has_info) out.push_back(text_piece(l.info, unit, text_colour));
  if (l.has_paused_mark) out.push_back(text_piece(l.paused_mark, unit, text_colour));
  if (l.has_help) out.push_back(text_piece(l.help, unit, text_colour));
  if (l.has_messages) {
    // The whole box takes the error colour if the newest message starts with the words
    // Player::report_not_saved puts first, so the two texts must change together. It tests the
    // state's message, not the layout's possibly shortened line.
    const bool error = !state.messages.empty() && state.messages.back().starts_with("not saved");
    out.push_back(text_piece(l.messages, unit, error ? error_text : text_colour));
  }
  if (l.has_bar) out.push_back(bar_piece(l, state));
}

}  // namespace retrace
