#pragma once
// The logo's code stream, made at compile time from the artwork in
// effects/logo_art.h:
//
//   picture rows 70-76    top bar (one bar code, which also skips rows 77-80)
//   picture rows 81-121   the 41 artwork rows, a row code between each two;
//                         each row is its runs up to its last ink pixel,
//                         starting with a background run
//   picture rows 122-124  background (four row codes after the last row)
//   picture rows 125-131  bottom bar (the last code)
//
// Ink may lie only in columns 51 to 273. A picture that breaks the format (a
// run of one pixel, a run longer than 255, a letter without a picture, rows
// of unequal width) stops the compilation where the stream is made.

#include <array>
#include <cstddef>
#include <cstdint>

#include "effects/logo.h"
#include "effects/logo_art.h"

namespace retrace {

inline constexpr int logo_first_ink_column = 51;
inline constexpr int logo_last_ink_column = 273;
inline constexpr int logo_row_end_codes = 4;  // row codes after the last artwork row

namespace logo_encoding {

// Reached only while the stream is made at compile time: calling it there
// is not a constant expression, so the build stops on this line and the
// compiler names the caller.
inline void artwork_breaks_the_code_format() {}

constexpr void require(bool holds) {
  if (!holds) artwork_breaks_the_code_format();
}

constexpr const GlyphPicture& glyph_of(char letter) {
  const std::size_t index = logo_glyph_index(letter);
  require(index < logo_glyphs.size());
  return logo_glyphs[index];
}

constexpr int glyph_width(char letter) { return static_cast<int>(glyph_of(letter)[0].size()); }

// Every letter of the word has a picture of equal-width rows of '#' and '.'.
constexpr bool pictures_are_well_formed() {
  for (char letter : logo_word) {
    for (std::string_view row : glyph_of(letter)) {
      require(static_cast<int>(row.size()) == glyph_width(letter));
      for (char c : row) require(c == '#' || c == '.');
    }
  }
  return true;
}
static_assert(pictures_are_well_formed());

constexpr int word_width() {
  int width = 0;
  for (char letter : logo_word) width += glyph_width(letter);
  return width + logo_letter_gap * (static_cast<int>(logo_word.size()) - 1);
}

inline constexpr int ink_area_width = logo_last_ink_column - logo_first_ink_column + 1;
inline constexpr int word_left = logo_first_ink_column + (ink_area_width - word_width()) / 2;
static_assert(word_width() <= ink_area_width, "the word is wider than the logo's ink columns");

// Whether artwork row `row` has ink at picture column `column`.
constexpr bool ink_at(int row, int column) {
  int left = word_left;
  for (char letter : logo_word) {
    const int width = glyph_width(letter);
    if (column >= left && column < left + width)
      return glyph_of(letter)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - left)] == '#';
    left += width + logo_letter_gap;
  }
  return false;
}

// Emits the whole stream into `out`, which counts or stores the codes.
template <typename Out>
constexpr void emit_stream(Out& out) {
  out(logo_bar_code);
  for (int row = 0; row < logo_art_rows; ++row) {
    if (row > 0) out(logo_row_code);
    int last_ink = -1;
    for (int column = 0; column < logo_row_bytes; ++column)
      if (ink_at(row, column)) last_ink = column;
    // The row's runs alternate background and ink, starting with background,
    // and end with its last ink run; the rest of the row stays background.
    int column = 0;
    bool ink = false;
    while (column <= last_ink) {
      int length = 0;
      while (column + length <= last_ink && ink_at(row, column + length) == ink) ++length;
      require(length >= 2 && length <= 255);
      out(static_cast<std::uint8_t>(length));
      column += length;
      ink = !ink;
    }
  }
  for (int k = 0; k < logo_row_end_codes; ++k) out(logo_row_code);
  out(logo_bar_code);
}

struct CodeCounter {
  std::size_t count = 0;
  constexpr void operator()(std::uint8_t) { ++count; }
};

constexpr std::size_t stream_size() {
  CodeCounter counter;
  emit_stream(counter);
  return counter.count;
}

template <std::size_t N>
struct CodeWriter {
  std::array<std::uint8_t, N> codes{};
  std::size_t next = 0;
  constexpr void operator()(std::uint8_t code) { codes[next++] = code; }
};

template <std::size_t N>
constexpr std::array<std::uint8_t, N> make_stream() {
  CodeWriter<N> writer;
  emit_stream(writer);
  return writer.codes;
}

}  // namespace logo_encoding

inline constexpr std::array<std::uint8_t, logo_encoding::stream_size()> logo_stream =
    logo_encoding::make_stream<logo_encoding::stream_size()>();

}  // namespace retrace
