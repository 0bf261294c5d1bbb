// The looks drawn on the processor (looks/look_cpu.h), fullscreen at
// 1920x1080 and 3840x2160: one draw of a new picture, border and all, as the
// window makes it for every period whose picture changed.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "looks/crt_picture.h"
#include "looks/look_cpu.h"

namespace retrace {
namespace {

void BM_CpuLook(benchmark::State& state) {
  const auto look = static_cast<Look>(state.range(0));
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  std::vector<std::uint8_t> picture(320 * 200 * 4), glow(picture.size());
  std::mt19937 random(1);
  for (auto& b : picture) b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> surface(static_cast<std::size_t>(w) * h * 4);
  CpuLookPlan plan = make_cpu_look_plan(look, bgra_layout, w, h, picture_rect(w, h, false));
  for (auto _ : state) {
    fill_cpu_border(plan, 0, surface.data(), w * 4);
    const std::uint8_t* source = picture.data();
    if (look == Look::crt) {
      make_crt_picture(picture.data(), glow.data());
      source = glow.data();
    }
    draw_cpu_look(plan, source, surface.data(), w * 4);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(look_name(look));
  state.SetItemsProcessed(state.iterations() * plan.rect.w * plan.rect.h);
}
BENCHMARK(BM_CpuLook)
    ->ArgsProduct({{0, 1, 2}, {1920}, {1080}})
    ->Args({0, 3840, 2160})
    ->Args({2, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

// What a new window size costs before its first picture: the weights and
// the crt look's tables.
void BM_CpuLookPlan(benchmark::State& state) {
  const auto look = static_cast<Look>(state.range(0));
  for (auto _ : state) {
    CpuLookPlan plan = make_cpu_look_plan(look, bgra_layout, 1920, 1080, picture_rect(1920, 1080, false));
    benchmark::DoNotOptimize(plan.rows.data());
  }
  state.SetLabel(look_name(look));
}
BENCHMARK(BM_CpuLookPlan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace retrace
