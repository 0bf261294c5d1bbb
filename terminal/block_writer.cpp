/*
 * Compares two cell grids and appends the escape sequences for the difference, walking the new
 * grid row by row. It tracks where its own output has left the cursor and which colours it has
 * set, so a move or colour already in force is left out. That tracking lives only within one call.
 */
#include "terminal/block_writer.h"

#include <charconv>
#include <optional>

#include "text/utf8.h"

namespace retrace {

namespace {

void append_number(std::string& out, int value) {
  // Twelve characters hold any 32-bit int (-2147483648 takes 11), so the conversion cannot run out
  // of room.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void append_rgb(std::string& out, const Rgb& c) {
  append_number(out, c.r);
  out += ';';
  append_number(out, c.g);
  out += ';';
  append_number(out, c.b);
}

}  // namespace

void write_cells(const CellGrid& shown, const CellGrid& next, int origin_col, int origin_row, std::string& out) {
  // Must be tested before shown.at() below, which indexes by the old grid's own width and could
  // read past its cells.
  const bool all = shown.cols != next.cols || shown.rows != next.rows;
  std::optional<Rgb> fg, bg;
  // Where the cursor is, in grid cells; none when unknown (at the start, and
  // after the last column, where terminals differ on a pending wrap).
  int cursor_col = -1, cursor_row = -1;
  for (int row = 0; row < next.rows; ++row) {
    for (int col = 0; col < next.cols; ++col) {
      const Cell& cell = next.at(col, row);
      if (!all && shown.at(col, row) == cell) continue;
      if (cursor_row == row && cursor_col == col) {
        // Already there.
      } else if (cursor_row == row && cursor_col >= 0 && col > cursor_col) {
        // From column 3 to column 7 this gives "4C"; a move of one omits the number, which
        // defaults to 1.
        out += "\x1b[";
        if (col - cursor_col > 1) append_number(out, col - cursor_col);
        out += 'C';
      } else {
        out += "\x1b[";
        // Terminal positions count from 1, the grid's from 0.
        append_number(out, origin_row + row + 1);
        out += ';';
        append_number(out, origin_col + col + 1);
        out += 'H';
      }
      // A space shows only the background, so the foreground is neither sent nor recorded as
      // changed.
      const bool plain = cell.text == 0 && cell.top == cell.bottom;
      const bool set_fg = !plain && fg != cell.top;
      const bool set_bg = bg != cell.bottom;
      if (set_fg || set_bg) {
        out += "\x1b[";
        if (set_fg) {
          out += "38;2;";
          append_rgb(out, cell.top);
          fg = cell.top;
        }
        if (set_bg) {
          if (set_fg) out += ';';
          out += "48;2;";
          append_rgb(out, cell.bottom);
          bg = cell.bottom;
        }
        out += 'm';
      }
      if (plain)
        out += ' ';
      else if (cell.text != 0)
        append_utf8(out, cell.text < 0x20 || cell.text == 0x7f ? U'?' : cell.text);  // never a control character
      else
        out += upper_half_block;
      cursor_row = row;
      cursor_col = col + 1 < next.cols ? col + 1 : -1;
    }
  }
}

}  // namespace retrace
