#include "effects/emboss.h"

#include <algorithm>
#include <array>

#include "effects/maps.h"
#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

namespace {

constexpr int top_copy_bytes = 6400;                // rows 0-19
constexpr std::uint16_t bottom_copy_start = 57281;  // row 179, column 1
constexpr int bottom_copy_bytes = 6400;             // up to row 199, column 0
constexpr int first_lit_row = 20;
constexpr int lit_rows = 159;                       // picture rows 20..178
constexpr int first_lit_column = 1;
constexpr int last_lit_column = 318;
constexpr std::size_t lit_columns = last_lit_column - first_lit_column + 1;  // 318

}  // namespace

void emboss_pass(const ImagePage& src, ImagePage& out, const ImagePage& light,
                 std::int16_t light_x, std::int16_t light_y) {
  std::copy_n(src.data(), top_copy_bytes, out.data());
  // A 16-bit value is inside 0..255 exactly when, taken unsigned, it is at
  // most 255 (negative ones are 32,768 or more), so the out-of-range rule is
  // one unsigned minimum with 255. The light map's row and column then make
  // the 16-bit look-up position directly.
  std::array<std::uint16_t, lit_columns> column_base;  // light_x - x
  for (int x = first_lit_column; x <= last_lit_column; ++x)
    column_base[static_cast<std::size_t>(x - first_lit_column)] = static_cast<std::uint16_t>(light_x - x);
  std::array<std::uint16_t, lit_columns> look_up;
  for (int r = 0; r < lit_rows; ++r) {
    const std::size_t row = static_cast<std::size_t>(screen_width * (first_lit_row + r) + first_lit_column);
    const std::uint8_t* const here = src.data() + row;
    const std::uint8_t* const left = here - 1;
    const std::uint8_t* const right = here + 1;
    const std::uint8_t* const above = here - screen_width;
    const std::uint8_t* const below = here + screen_width;
    const std::uint16_t row_base = static_cast<std::uint16_t>(light_y - r);
    // First the look-up positions of the whole row (plain arithmetic that
    // the compiler runs several pixels at a time), then the light-map reads.
    for (std::size_t k = 0; k < lit_columns; ++k) {
      const std::uint16_t u = std::min<std::uint16_t>(
          static_cast<std::uint16_t>(column_base[k] + right[k] - left[k]), 255);
      const std::uint16_t v = std::min<std::uint16_t>(
          static_cast<std::uint16_t>(row_base + above[k] - below[k]), 255);
      look_up[k] = static_cast<std::uint16_t>(v << 8 | u);
    }
    std::uint8_t* const lit = out.data() + row;
    for (std::size_t k = 0; k < lit_columns; ++k) lit[k] = light[look_up[k]];
  }
  std::copy_n(src.data() + bottom_copy_start, bottom_copy_bytes, out.data() + bottom_copy_start);
}

void step_emboss_setup(Show& show) {
  EmbossState& emboss = show.work.emboss;
  emboss.emboss_enabled = static_cast<std::uint8_t>(emboss.emboss_enabled + 1);
  show.page_c.bytes.fill(0);
  if (emboss.radial_light_map) {
    make_radial_map(show.page_d);
  } else {
    make_xor_map(show.page_d);
  }
}

void emboss_frame(Show& show) {
  EmbossState& emboss = show.work.emboss;
  emboss.light_x = emboss_light_x;
  emboss.light_y = emboss_light_y;
  emboss_pass(*show.draw_page, show.page_c, show.page_d, emboss.light_x, emboss.light_y);
  // From now on the screen shows the lit picture; this first present does not
  // wait for the retrace, the frame tail presents page_c again after it.
  show.show_page = &show.page_c;
  show.platform.present(show.page_c);
}

}  // namespace retrace
