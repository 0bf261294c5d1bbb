#include "terminal/text_overlays.h"

#include <algorithm>

#include "runtime/show_periods.h"

namespace retrace {

namespace {

constexpr Rgb text_colour{255, 255, 255}, box_colour{24, 24, 40}, track_colour{110, 110, 110},
    played_colour{230, 230, 230}, mark_colour{255, 200, 60};

void put(CellGrid& grid, int col, int row, char32_t c, Rgb fg, Rgb bg) {
  if (col < 0 || row < 0 || col >= grid.cols || row >= grid.rows) return;
  grid.cells[static_cast<std::size_t>(row * grid.cols + col)] = Cell{fg, bg, c};
}

// A box: its cells in the box colour, its lines of text from its padding on.
void draw_box(const TextBox& box, CellGrid& grid) {
  const int c0 = box.box.x / cell_view_w, r0 = box.box.y / cell_view_h;
  const int c1 = (box.box.x + box.box.w - 1) / cell_view_w, r1 = (box.box.y + box.box.h - 1) / cell_view_h;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) put(grid, c, r, U' ', text_colour, box_colour);
  const int col = (box.box.x + box_padding(1)) / cell_view_w;
  const int row = (box.box.y + box_padding(1)) / cell_view_h;
  for (std::size_t i = 0; i < box.lines.size(); ++i) {
    const std::string& line = box.lines[i];
    for (std::size_t k = 0; k < line.size(); ++k)
      put(grid, col + static_cast<int>(k), row + static_cast<int>(i), static_cast<unsigned char>(line[k]), text_colour,
          box_colour);
  }
}

// The bar on the bottom two lines: its text (where the shown period is) on
// the first, as the window draws it; on the last the track played up to the
// shown period, the sections' starts marked, the marker at the shown period.
void draw_bar(const OverlayLayout& layout, const PlayerState& state, CellGrid& grid) {
  const int row = grid.rows - 1, label_row = (layout.bar.y + 2 * layout.unit) / cell_view_h;
  for (int r = label_row; r <= row; ++r)
    for (int c = 0; c < grid.cols; ++c) put(grid, c, r, U' ', text_colour, box_colour);
  if (label_row < row)
    for (std::size_t k = 0; k < layout.bar_label.size(); ++k)
      put(grid, layout.track.x / cell_view_w + static_cast<int>(k), label_row,
          static_cast<unsigned char>(layout.bar_label[k]), text_colour, box_colour);
  const Box& track = layout.track;
  const int first = track.x / cell_view_w, last = std::min((track.x + track.w - 1) / cell_view_w, grid.cols - 1);
  const int at = track_x_of(state.period, track, state.last_period) / cell_view_w;
  for (int c = first; c <= last; ++c) put(grid, c, row, c <= at ? U'\u2501' : U'\u2500', c <= at ? played_colour : track_colour, box_colour);
  for (const Section& s : show_sections()) {
    if (s.first_period > state.last_period) continue;
    const int c = track_x_of(s.first_period, track, state.last_period) / cell_view_w;
    put(grid, c, row, U'\u2502', mark_colour, box_colour);
  }
  put(grid, std::clamp(at, first, last), row, U'\u25CF', text_colour, box_colour);
}

}  // namespace

PlayerView cell_player_view(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  // The picture where the half blocks put it: half a cell is half a line.
  const ScreenRect p = block_picture_rect(cols, rows);
  return PlayerView{cols * cell_view_w, rows * cell_view_h, 1,
                    ScreenRect{p.x * cell_view_w, p.y * cell_view_h / 2, p.w * cell_view_w, p.h * cell_view_h / 2}};
}

void draw_text_overlays(const OverlayLayout& layout, const PlayerState& state, CellGrid& grid) {
  if (layout.has_bar) draw_bar(layout, state, grid);
  if (layout.has_inspector) {
    // The pages and the colour table are pictures: the window draws them.
    // Here the inspector's header says where it is, and that.
    TextBox note = layout.inspector.header;
    note.box = layout.inspector.area;
    note.box.h = std::min(note.box.h, 3 * cell_view_h + 2 * box_padding(1));
    note.lines.push_back("the pages and the colour table: in the window (retrace --explore)");
    draw_box(note, grid);
  }
  if (layout.has_info) draw_box(layout.info, grid);
  if (layout.has_help) draw_box(layout.help, grid);
  if (layout.has_messages) draw_box(layout.messages, grid);
  if (layout.has_paused_mark) draw_box(layout.paused_mark, grid);
}

}  // namespace retrace
