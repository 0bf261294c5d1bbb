#include "effects/emboss.h"

#include <algorithm>

#include "effects/maps.h"
#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

namespace {

constexpr int top_copy_bytes = 6400;          // rows 0-19
constexpr std::uint16_t bottom_copy_start = 57281;  // row 179, column 1
constexpr int bottom_copy_bytes = 6400;       // up to row 199, column 0
constexpr int first_lit_row = 20;
constexpr int lit_rows = 159;                 // picture rows 20..178
constexpr int first_lit_column = 1;
constexpr int last_lit_column = 318;

}  // namespace

void emboss_pass(const ImagePage& src, ImagePage& out, const ImagePage& light,
                 std::int16_t light_x, std::int16_t light_y) {
  std::copy_n(src.data(), top_copy_bytes, out.data());
  for (int r = 0; r < lit_rows; ++r) {
    const int y = first_lit_row + r;
    for (int x = first_lit_column; x <= last_lit_column; ++x) {
      const int i = screen_width * y + x;
      const int nx = int{src.bytes[static_cast<std::size_t>(i + 1)]} -
                     int{src.bytes[static_cast<std::size_t>(i - 1)]};
      const int ny = int{src.bytes[static_cast<std::size_t>(i - screen_width)]} -
                     int{src.bytes[static_cast<std::size_t>(i + screen_width)]};
      int u = static_cast<std::int16_t>(light_x + nx - x);
      int v = static_cast<std::int16_t>(light_y + ny - r);
      if (u < 0 || u > 255) u = 255;
      if (v < 0 || v > 255) v = 255;
      out.bytes[static_cast<std::size_t>(i)] = light[static_cast<std::uint16_t>(256 * v + u)];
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
