// What the terminal's sixel and kitty drawers send for one whole picture of
// the show, and how long making it takes: a picture of each part (the boot
// screen, the fractal under the warp, an object in relief, the logo) at
// twice and four times its size, each drawn as the first picture after a
// new area (everything sent). Counters: the bytes of one picture, and those
// bytes at 70 pictures a second.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "platform/colours.h"
#include "runtime/seek_engine.h"
#include "terminal/picture_drawer.h"

namespace retrace {
namespace {

// Timeline frame k is display period 2435 + k.
constexpr std::uint32_t periods[] = {2435, 2435 + 300, 2435 + 2100, 2435 + 3019};
constexpr const char* period_names[] = {"boot", "warp", "embossed", "logo"};

void BM_TerminalPicture(benchmark::State& state) {
  const auto drawing = static_cast<TermDrawing>(state.range(0));
  const int scale = static_cast<int>(state.range(1));
  const auto part = static_cast<std::size_t>(state.range(2));
  SeekEngine engine;
  const PeriodPicture& picture = engine.seek(periods[part]);
  std::array<std::uint8_t, colour_entries * 3> palette{};
  convert_colour_table(picture.dac.data(), rgb_layout, palette.data());
  auto drawer = make_graphics_drawer(drawing);
  // Cells of 10x20 pixels, one more row than the picture needs (the bottom
  // line stays free) and as many columns as it needs.
  const DrawArea area{32 * scale, 12 * scale + 1, 10, 20};
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    drawer->set_area(area);
    out.clear();
    drawer->draw(picture.pixels.data(), palette.data(), out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(drawing_name(drawing)) + " x" + std::to_string(scale) + " " + period_names[part]);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["bytes_at_70Hz"] = static_cast<double>(bytes) * 70;
}
BENCHMARK(BM_TerminalPicture)
    ->ArgsProduct({{static_cast<int>(TermDrawing::kitty), static_cast<int>(TermDrawing::sixel)}, {2, 4}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace retrace
