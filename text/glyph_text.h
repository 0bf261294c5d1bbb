#pragma once
// Transparent 8x8 glyph text, drawn into the draw page in text_colour at a
// pixel cursor that moves 8 pixels per character. No clipping, scrolling or
// wrapping: the cursor is a plain 16-bit position, placed by the cursor
// routines below.
//
// Strings are character bytes (codes 0-127) ended by string_end, which is
// never drawn; a string list is strings stored one after another.
// A position word holds a cell of the 40x25 grid of 8x8 cells: row in the
// high byte, column in the low byte.

#include <cstdint>

namespace retrace {

struct Show;

inline constexpr char string_end = '$';

constexpr std::uint16_t position_word(std::uint8_t row, std::uint8_t column) {
  return static_cast<std::uint16_t>(row << 8 | column);
}

// String n of a list: the one that follows n terminators.
const char* nth_string(const char* list, std::uint8_t n);
// Characters before the terminator.
std::uint8_t string_length(const char* string);

void print_char(Show& show, std::uint8_t code);                 // glyph, then cursor + 8
void print_string(Show& show, const char* string);
void print_number(Show& show, std::uint32_t value);             // decimal, no leading zeros
void print_nth_string(Show& show, const char* list, std::uint8_t n);  // string n and one blank cell

// Sets the column of flash_position so that string n and the blank cell after
// it sit centred in the 40 columns, an odd cell going to the right.
void centre_column(Show& show, const char* list, std::uint8_t n);

void cursor_at(Show& show, std::uint16_t position);  // the cell's top-left pixel
void cursor_newline(Show& show);     // 8 picture rows down, then to the row start
void cursor_line_start(Show& show);  // to the start of the cursor's picture row
void clear_text_line(Show& show);    // row start, then 8 full picture rows to 0

}  // namespace retrace
