// One emboss pass over a busy picture, as every lit frame of the show runs it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "effects/emboss.h"
#include "effects/maps.h"
#include "platform/headless.h"
#include "runtime/image_page.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/timeline.h"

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

// The pass as the show runs it most: a picture of the finned tube, letterbox
// cleared, lit through the XOR light map.
void BM_EmbossPassObject(benchmark::State& state) {
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  show->roles.map = Page::a;
  show->roles.draw = show->roles.show = Page::b;
  step_lathe_scene(*show);
  step_tube_variant(*show);
  for (int frame = 0; frame < 40; ++frame) step_object_frame(*show);
  clear_letterbox(*show);
  make_xor_map(show->page_d);
  for (auto _ : state) {
    emboss_pass(show->page_b, show->page_c, show->page_d, emboss_light_x, emboss_light_y);
    benchmark::DoNotOptimize(show->page_c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 159 * 318);
}
BENCHMARK(BM_EmbossPassObject)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace retrace

