// The processor's drawing of a look (looks/look_cpu.h) of one period's
// picture at one size, as the window draws it: what the browser tests hold
// the page's drawings against (tests/web/looks.test.mjs).
//   draw_look PERIOD LOOK WIDTH HEIGHT > drawing.rgba
// Writes WIDTH x HEIGHT pixels of red, green, blue and alpha bytes, rows from
// the top: the picture's rectangle (the largest 4:3 one, centred) opaque, the
// border, which the page draws itself, transparent.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "looks/crt_picture.h"
#include "looks/look_cpu.h"
#include "platform/colours.h"
#include "runtime/seek_engine.h"

namespace {

bool whole_number(const char* text, int least, int most, int& out) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size() && out >= least && out <= most;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace retrace;
  int period = 0, w = 0, h = 0;
  Look look = Look::sharp;
  if (argc != 5 || !whole_number(argv[1], 0, 1 << 30, period) || !find_look(argv[2], look) ||
      !whole_number(argv[3], 1, 16384, w) || !whole_number(argv[4], 1, 16384, h)) {
    std::fprintf(stderr, "usage: draw_look PERIOD LOOK WIDTH HEIGHT > drawing.rgba (LOOK one of %s)\n", look_names);
    return 2;
  }
  SeekEngine engine;
  if (static_cast<std::uint32_t>(period) > engine.last_period()) {
    std::fprintf(stderr, "draw_look: the show's last period is %u\n", engine.last_period());
    return 2;
  }
  const PeriodPicture& shown = engine.seek(static_cast<std::uint32_t>(period));

  std::uint32_t colours[256];
  convert_colour_table(shown.dac.data(), rgba_layout, reinterpret_cast<std::uint8_t*>(colours));
  std::vector<std::uint8_t> picture(picture_columns * picture_rows * 4);
  for (int i = 0; i < picture_columns * picture_rows; ++i)
    std::memcpy(&picture[static_cast<std::size_t>(i) * 4], &colours[shown.pixels[static_cast<std::size_t>(i)]], 4);
  if (look == Look::crt) {
    std::vector<std::uint8_t> glowing(picture.size());
    make_crt_picture(picture.data(), glowing.data());
    picture.swap(glowing);
  }

  CpuLookPlan plan = make_cpu_look_plan(look, rgba_layout, w, h, picture_rect(w, h, false));
  std::vector<std::uint8_t> surface(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  draw_cpu_look(plan, picture.data(), surface.data(), w * 4);
  if (std::fwrite(surface.data(), 1, surface.size(), stdout) != surface.size() || std::fflush(stdout) != 0) {
    std::perror("draw_look: writing the drawing");
    return 1;
  }
  return 0;
}
