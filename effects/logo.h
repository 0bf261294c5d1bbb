#pragma once
// The closing logo: a run-length code stream decoded into the draw page.
//
// Codes, read one byte at a time:
//   0       row code: the row start moves down one row; the position goes to
//           it; the colour becomes 0;
//   1       bar code: 7 rows (2,240 bytes) of colour 100 from the position on,
//           then the position moves past them and 4 rows (1,280 bytes)
//           further; the row start becomes that position; the colour becomes 0;
//   2..255  run code: that many bytes of the current colour from the position
//           on; the position moves on by as many; the colour is XORed with 100.

#include <cstdint>
#include <span>

namespace retrace {

struct ImagePage;
struct Show;

inline constexpr std::uint8_t logo_row_code = 0;
inline constexpr std::uint8_t logo_bar_code = 1;
inline constexpr std::uint8_t logo_ink = 100;
inline constexpr std::uint16_t logo_row_bytes = 320;
inline constexpr std::uint16_t logo_bar_bytes = 2240;   // 7 rows
inline constexpr std::uint16_t logo_bar_gap_bytes = 1280;  // 4 rows
// Where the decoder starts: row 70, column 0, drawing in colour 255 until the
// first row or bar code.
inline constexpr std::uint16_t logo_start_position = 22400;
inline constexpr std::uint8_t logo_start_colour = 255;

// Decodes every code of `codes` once, in order, from the starting state into
// `page`. Positions are 16-bit page positions and every write goes through
// one, so any code stream, whatever it holds, wraps around inside the page
// (past 65,535 on at 0) and never writes outside it; nothing is read beyond
// the end of `codes`.
void draw_logo(ImagePage& page, std::span<const std::uint8_t> codes);

}  // namespace retrace
