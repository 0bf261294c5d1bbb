#include "effects/emboss.h"

#include <algorithm>
#include <cstring>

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

// The lit rows go in groups of eight pixels. A group whose left and right
// neighbours are equal, and whose upper and lower ones too, is flat: every
// difference is 0, so its look-up positions are those of the light itself and
// need not be formed: a run of the light map's row read backwards, or one
// entry eight times where the column leaves 0..255. Pictures are mostly flat
// (the background, the logo's bars), so most groups are copies of eight
// bytes. Between the first and the last group that is not, the positions are
// formed for the whole stretch at once (plain 16-bit arithmetic, which the
// compiler runs many pixels at a time) and the light map is read one pixel at
// a time, for flat groups inside the stretch too.
constexpr int group = 8;
// 39 groups from column 1 on, and a 40th of the last eight columns, 311..318,
// which overlaps the 39th by two columns: lit twice, they get the same bytes
// twice, as the output is read by none of the pass's look-ups.
constexpr int groups = (last_lit_column - first_lit_column + 1) / group + 1;
constexpr int group_column(int g) {
  return g < groups - 1 ? first_lit_column + group * g : last_lit_column + 1 - group;
}

std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint16_t clamp_255(int value) {
  const auto v = static_cast<std::uint16_t>(value);
  return v > 255 ? std::uint16_t{255} : v;
}

// min(value, 255) for unsigned 16-bit values, written as a subtraction of the
// excess so that the compiler can use a saturating subtraction on many lanes.
std::uint16_t at_most_255(std::uint16_t value) {
  const auto excess = static_cast<std::uint16_t>(value > 255 ? value - 255 : 0);
  return static_cast<std::uint16_t>(value - excess);
}

// Columns from..to of one lit row, pixel by pixel: the look-up positions of the
// whole stretch first, then the light-map reads in column order.
// `column_base[x]` is light_x - x.
void light_stretch(const std::uint8_t* src, std::uint8_t* out, const std::uint8_t* light, int row,
                   int from, int to, const std::uint16_t* column_base, std::uint16_t row_base) {
  std::uint16_t look_up[last_lit_column + 1];
  const std::uint8_t* const here = src + row;
  for (int x = from; x <= to; ++x) {
    const auto u = at_most_255(static_cast<std::uint16_t>(column_base[x] + here[x + 1] - here[x - 1]));
    const auto v = at_most_255(static_cast<std::uint16_t>(row_base + here[x - screen_width] - here[x + screen_width]));
    look_up[x] = static_cast<std::uint16_t>(v << 8 | u);
  }
  std::uint8_t* const lit = out + row;
  for (int x = from; x <= to; ++x) lit[x] = light[look_up[x]];
}

// The pass one pixel at a time, for a light map that is also the output page:
// then a pixel may read a light entry that an earlier pixel has just written.
void lit_rows_plain(const ImagePage& src, ImagePage& out, const ImagePage& light, std::int16_t light_x,
                    std::int16_t light_y) {
  for (int r = 0; r < lit_rows; ++r) {
    const int row = screen_width * (first_lit_row + r);
    for (int x = first_lit_column; x <= last_lit_column; ++x) {
      const int i = row + x;
      const int nx = src.bytes[i + 1] - src.bytes[i - 1];
      const int ny = src.bytes[i - screen_width] - src.bytes[i + screen_width];
      const std::uint16_t u = clamp_255(light_x + nx - x);
      const std::uint16_t v = clamp_255(light_y + ny - r);
      out.bytes[i] = light[static_cast<std::uint16_t>(v << 8 | u)];
    }
  }
}

}  // namespace

void emboss_pass(const ImagePage& src, ImagePage& out, const ImagePage& light,
                 std::int16_t light_x, std::int16_t light_y) {
  std::copy_n(src.data(), top_copy_bytes, out.data());
  if (&out == &light) {
    lit_rows_plain(src, out, light, light_x, light_y);
  } else {
    const std::uint8_t* const s = src.data();
    const std::uint8_t* const l = light.data();
    std::uint8_t* const o = out.data();
    std::uint16_t column_base[last_lit_column + 1];
    for (int x = first_lit_column; x <= last_lit_column; ++x)
      column_base[x] = static_cast<std::uint16_t>(light_x - x);
    for (int r = 0; r < lit_rows; ++r) {
      const int row = screen_width * (first_lit_row + r);
      const auto row_base = static_cast<std::uint16_t>(light_y - r);
      // The light row that flat pixels of this pass row read.
      const std::uint8_t* const flat_row = l + 256 * clamp_255(light_y - r);
      // Flat groups are copied from each end of the row inwards, up to the
      // first group from either side that is not (or whose columns are
      // mixed); the stretch between is lit pixel by pixel, flat or not.
      const auto copied = [&](int g) {
        const int x = group_column(g);
        const std::uint8_t* const here = s + row + x;
        const bool flat = load8(here + 1) == load8(here - 1) &&
                          load8(here - screen_width) == load8(here + screen_width);
        if (!flat) return false;
        // The flat look-up columns run from light_x - x down to light_x - x - 7.
        const auto column = static_cast<std::int16_t>(light_x - x);
        if (column >= group - 1 && column <= 255) {
          const std::uint64_t run = __builtin_bswap64(load8(flat_row + column - (group - 1)));
          std::memcpy(o + row + x, &run, sizeof run);
          return true;
        }
        if (column < 0 || column > 255 + group - 1) {
          std::memset(o + row + x, flat_row[255], group);  // every column outside 0..255
          return true;
        }
        return false;
      };
      int first_busy = 0;
      while (first_busy < groups && copied(first_busy)) ++first_busy;
      if (first_busy < groups) {
        int last_busy = groups - 1;
        while (last_busy > first_busy && copied(last_busy)) --last_busy;
        light_stretch(s, o, l, row, group_column(first_busy), group_column(last_busy) + group - 1,
                      column_base, row_base);
      }
    }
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
