// The processor's drawing of a look (looks/look_cpu.h) of one period's
// picture at one size, as the window draws it: what the browser tests hold
// the page's drawings against (tests/web/looks.test.mjs).
//   draw_look PERIOD LOOK WIDTH HEIGHT > drawing.rgba
// Writes WIDTH x HEIGHT pixels of red, green, blue and alpha bytes, rows from
// the top: the picture's rectangle (the largest 4:3 one, centred) opaque, the
// border, which the page draws itself, transparent.
//   draw_look A:WA,B:WB,... LOOK WIDTH HEIGHT > drawing.rgba
// The same of the linear-light mix of periods A, B, ... (looks/linear_blend.h)
// weighted WA, WB, ... in billionths, as the page's screen gives them
// (tests/web/page_sync.test.mjs). LOOK `none` writes the 320x200 picture
// itself (WIDTH and HEIGHT 320 and 200).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "looks/crt_picture.h"
#include "looks/linear_blend.h"
#include "looks/look_cpu.h"
#include "platform/colours.h"
#include "runtime/seek_engine.h"

namespace {

bool whole_number(const char* text, int least, int most, int& out) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size() && out >= least && out <= most;
}

struct Part {
  int period = 0;
  double weight = 1;
};

// PERIOD, or PERIOD:BILLIONTHS,PERIOD:BILLIONTHS,...
bool read_parts(const char* text, std::vector<Part>& parts) {
  std::string_view rest(text);
  while (!rest.empty() && parts.size() < retrace::max_blend_parts) {
    const std::string_view part = rest.substr(0, rest.find(','));
    rest = part.size() < rest.size() ? rest.substr(part.size() + 1) : std::string_view();
    const std::size_t colon = part.find(':');
    Part p;
    const std::string period(part.substr(0, colon));
    if (!whole_number(period.c_str(), 0, 1 << 30, p.period)) return false;
    if (colon != std::string_view::npos) {
      int billionths = 0;
      const std::string weight(part.substr(colon + 1));
      if (!whole_number(weight.c_str(), 0, 1'000'000'000, billionths)) return false;
      p.weight = billionths / 1e9;
    }
    parts.push_back(p);
  }
  return !parts.empty() && rest.empty();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace retrace;
  int w = 0, h = 0;
  Look look = Look::sharp;
  const bool none = argc == 5 && std::string_view(argv[2]) == "none";
  std::vector<Part> parts;
  if (argc != 5 || !read_parts(argv[1], parts) || (!none && !find_look(argv[2], look)) ||
      !whole_number(argv[3], 1, 16384, w) || !whole_number(argv[4], 1, 16384, h) ||
      (none && (w != picture_columns || h != picture_rows))) {
    std::fprintf(stderr,
                 "usage: draw_look PERIOD[:BILLIONTHS,...] LOOK WIDTH HEIGHT > drawing.rgba (LOOK one of %s, or none "
                 "at 320 200)\n",
                 look_names);
    return 2;
  }
  // Each period's exact picture, kept: the engine's is replaced at each seek.
  SeekEngine engine;
  std::vector<PeriodPicture> pictures;
  for (const Part& part : parts) {
    if (static_cast<std::uint32_t>(part.period) > engine.last_period()) {
      std::fprintf(stderr, "draw_look: the show's last period is %u\n", engine.last_period());
      return 2;
    }
    pictures.push_back(engine.seek(static_cast<std::uint32_t>(part.period)));
  }

  std::vector<std::uint8_t> picture(picture_columns * picture_rows * 4);
  if (parts.size() == 1) {
    std::uint32_t colours[256];
    convert_colour_table(pictures[0].dac.data(), rgba_layout, reinterpret_cast<std::uint8_t*>(colours));
    for (int i = 0; i < picture_columns * picture_rows; ++i)
      std::memcpy(&picture[static_cast<std::size_t>(i) * 4], &colours[pictures[0].pixels[static_cast<std::size_t>(i)]], 4);
  } else {
    std::vector<BlendPart> blend;
    for (std::size_t k = 0; k < parts.size(); ++k)
      blend.push_back({pictures[k].pixels.data(), pictures[k].dac.data(), parts[k].weight});
    blend_pictures(blend.data(), blend.size(), rgba_layout, picture.data());
  }
  if (none) {
    if (std::fwrite(picture.data(), 1, picture.size(), stdout) != picture.size() || std::fflush(stdout) != 0) {
      std::perror("draw_look: writing the picture");
      return 1;
    }
    return 0;
  }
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
