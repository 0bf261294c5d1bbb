// The mix of periods in linear light (looks/linear_blend.h) that --sync
// blend draws the look from at each refresh: its cost on the processor for
// two periods (a 60 Hz refresh takes two or three), three and four (slower
// displays), against one period's picture, expanded as every refresh
// without a mix does. The mix is made at the picture's 320x200, so the
// window's size does not change it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "looks/linear_blend.h"

namespace retrace {
namespace {

void BM_LinearBlend(benchmark::State& state) {
  const auto parts_count = static_cast<std::size_t>(state.range(0));
  std::mt19937 random(3);
  std::vector<std::vector<std::uint8_t>> pixels(parts_count, std::vector<std::uint8_t>(64000));
  std::vector<std::vector<std::uint8_t>> dacs(parts_count, std::vector<std::uint8_t>(768));
  std::vector<BlendPart> parts;
  for (std::size_t i = 0; i < parts_count; ++i) {
    for (auto& p : pixels[i]) p = static_cast<std::uint8_t>(random());
    for (auto& d : dacs[i]) d = static_cast<std::uint8_t>(random() % 64);
    parts.push_back({pixels[i].data(), dacs[i].data(), 1.0 / static_cast<double>(parts_count)});
  }
  std::vector<std::uint8_t> out(64000 * 4);
  for (auto _ : state) {
    blend_pictures(parts.data(), parts.size(), bgra_layout, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(parts_count == 1 ? "one period: its picture" : std::to_string(parts_count) + " periods mixed");
}
BENCHMARK(BM_LinearBlend)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace retrace
