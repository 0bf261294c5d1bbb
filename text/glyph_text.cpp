#include "text/glyph_text.h"

#include <bit>
#include <cstring>

#include "runtime/show.h"

namespace retrace {

namespace {

constexpr std::uint16_t cell_size = 8;
constexpr std::uint16_t text_line_bytes = cell_size * screen_width;  // 2,560

void advance_cursor(TextState& text, std::uint16_t by) {
  text.text_cursor = static_cast<std::uint16_t>(text.text_cursor + by);
}

}  // namespace

const char* nth_string(const char* list, std::uint8_t n) {
  for (; n > 0; --n) {
    while (*list != string_end) ++list;
    ++list;
  }
  return list;
}

std::uint8_t string_length(const char* string) {
  std::uint8_t length = 0;
  while (string[length] != string_end) ++length;
  return length;
}

namespace {

// For each row of glyph bits, the eight pixels it covers as byte masks in
// page order (bit 7, the leftmost pixel, in the lowest byte): a glyph row is
// then one read, blend and write of eight bytes. A glyph's bits follow no
// pattern a branch per pixel could learn.
struct RowMasks {
  std::uint64_t of[256]{};
};
constexpr RowMasks make_row_masks() {
  RowMasks masks;
  for (int bits = 0; bits < 256; ++bits)
    for (int k = 0; k < 8; ++k)
      if ((bits >> (7 - k)) & 1) masks.of[bits] |= std::uint64_t{0xFF} << (8 * k);
  return masks;
}
constexpr RowMasks row_masks = make_row_masks();
static_assert(std::endian::native == std::endian::little, "a mask's lowest byte is the leftmost pixel");

}  // namespace

void print_char(Show& show, std::uint8_t code) {
  TextState& text = show.work.text;
  ImagePage& page = show.draw_page();
  // Codes are 0-127; the mask only keeps a stray byte inside the table.
  const std::uint8_t* glyph = &text.glyph_table[(code & 0x7F) * 8u];
  const std::uint64_t colour = text.text_colour * std::uint64_t{0x0101010101010101};
  for (std::uint16_t r = 0; r < 8; ++r) {
    const std::uint8_t bits = glyph[r];
    const auto row = static_cast<std::uint16_t>(text.text_cursor + r * screen_width);
    if (bits == 0) continue;
    // Clear bits leave the page as it was: the background is transparent.
    const std::uint64_t set = row_masks.of[bits];
    if (row <= page_size - 8) {
      std::uint64_t pixels;
      std::memcpy(&pixels, page.data() + row, 8);
      pixels = (pixels & ~set) | (colour & set);
      std::memcpy(page.data() + row, &pixels, 8);
    } else {
      // A row that runs past 65,535 continues at 0.
      for (std::uint16_t k = 0; k < 8; ++k) {
        std::uint8_t& pixel = page[static_cast<std::uint16_t>(row + k)];
        const auto mask = static_cast<std::uint8_t>(set >> (8 * k));
        pixel = static_cast<std::uint8_t>((pixel & ~mask) | (text.text_colour & mask));
      }
    }
  }
  advance_cursor(text, cell_size);
}

void print_string(Show& show, const char* string) {
  for (; *string != string_end; ++string) print_char(show, static_cast<std::uint8_t>(*string));
}

void print_number(Show& show, std::uint32_t value) {
  char digits[10];  // 4,294,967,295 has ten
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) print_char(show, static_cast<std::uint8_t>(digits[--count]));
}

void print_nth_string(Show& show, const char* list, std::uint8_t n) {
  print_string(show, nth_string(list, n));
  advance_cursor(show.work.text, cell_size);  // the blank cell after it
}

void centre_column(Show& show, const char* list, std::uint8_t n) {
  TextState& text = show.work.text;
  // 39 - L rather than 40 - L: the blank cell after the string counts too.
  const auto free_cells = static_cast<std::uint8_t>(39 - string_length(nth_string(list, n)));
  const auto column = static_cast<std::uint8_t>(free_cells >> 1);
  text.flash_position = static_cast<std::uint16_t>((text.flash_position & 0xFF00) | column);
}

void cursor_at(Show& show, std::uint16_t position) {
  // Scaling the whole word by 8 turns row and column into picture row and
  // column at once; a column of 32 or more carries into the row.
  const auto scaled = static_cast<std::uint16_t>(position * 8u);
  show.work.text.text_cursor = static_cast<std::uint16_t>((scaled >> 8) * screen_width + (scaled & 0xFF));
}

void cursor_newline(Show& show) {
  advance_cursor(show.work.text, text_line_bytes);
  cursor_line_start(show);
}

void cursor_line_start(Show& show) {
  TextState& text = show.work.text;
  text.text_cursor = static_cast<std::uint16_t>(text.text_cursor - text.text_cursor % screen_width);
}

void clear_text_line(Show& show) {
  cursor_line_start(show);
  fill_wrapping(show.draw_page(), show.work.text.text_cursor, text_line_bytes, 0);
}

}  // namespace retrace
