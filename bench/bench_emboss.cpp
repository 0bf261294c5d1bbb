// One emboss pass over a busy picture, as every lit frame of the show runs it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "effects/emboss.h"
#include "effects/maps.h"
#include "runtime/image_page.h"

namespace retrace {
namespace {

void BM_EmbossPass(benchmark::State& state) {
  auto src = std::make_unique<ImagePage>();
  auto out = std::make_unique<ImagePage>();
  auto light = std::make_unique<ImagePage>();
  std::mt19937 random(1);
  // Random bytes make every neighbour difference different: no help from
  // the branch predictor or from repeated light-map rows.
  for (auto& b : src->bytes) b = static_cast<std::uint8_t>(random());
  make_radial_map(*light);
  for (auto _ : state) {
    emboss_pass(*src, *out, *light, emboss_light_x, emboss_light_y);
    benchmark::DoNotOptimize(out->data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 159 * 318);
}
BENCHMARK(BM_EmbossPass)->Unit(benchmark::kMicrosecond);

void BM_EmbossPassFlat(benchmark::State& state) {
  auto src = std::make_unique<ImagePage>();
  auto out = std::make_unique<ImagePage>();
  auto light = std::make_unique<ImagePage>();
  make_xor_map(*light);
  for (auto _ : state) {
    emboss_pass(*src, *out, *light, emboss_light_x, emboss_light_y);
    benchmark::DoNotOptimize(out->data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 159 * 318);
}
BENCHMARK(BM_EmbossPassFlat)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace retrace

