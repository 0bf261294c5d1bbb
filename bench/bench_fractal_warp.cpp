// The fractal frame against one display period (1/70 s, 14.3 ms) on one
// core, and the warp frame, which should cost well under a millisecond.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "effects/fractal.h"
#include "effects/warp.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tests/test_fractal_reference.h"

namespace retrace {
namespace {

void fractal_extended(benchmark::State& state) {
  auto page = std::make_unique<ImagePage>();
  for (auto _ : state) {
    render_fractal_extended(*page, FractalWindow{});
    benchmark::DoNotOptimize(page->data());
  }
}
BENCHMARK(fractal_extended)->Name("fractal/extended_reference")->Unit(benchmark::kMillisecond);

// The second parameter is bound at registration, so one body serves each kernel under its own
// name.
void fractal_kernel(benchmark::State& state, FractalKernel kernel) {
  // The check comes before the timing loop: an unsupported kernel is reported as skipped and is
  // never called.
  if (!fractal_kernel_available(kernel)) {
    state.SkipWithError("not available on this processor");
    return;
  }
  auto page = std::make_unique<ImagePage>();
  for (auto _ : state) {
    render_fractal_with(kernel, *page, FractalWindow{});
    // Nothing else reads the page, so this keeps the compiler from dropping the render as dead
    // work.
    benchmark::DoNotOptimize(page->data());
  }
}

// The names are put together at run time, which the BENCHMARK macro cannot do. Initialising this
// constant runs the lambda before main, where the library collects its benchmarks; the value
// itself carries no information.
const bool kernels_registered = [] {
  for (FractalKernel kernel : fractal_kernels)
    benchmark::RegisterBenchmark((std::string("fractal/") + fractal_kernel_name(kernel)).c_str(), fractal_kernel, kernel)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

void fractal_step(benchmark::State& state) {
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  for (auto _ : state) {
    step_fractal(*show);  // swaps the roles each time: alternate pages, same work
    // Read through the role, not a fixed page, because the swap moves the map role between pages
    // from one iteration to the next.
    benchmark::DoNotOptimize(show->map_page().data());
  }
}
BENCHMARK(fractal_step)->Name("fractal/step_fractal")->Unit(benchmark::kMillisecond);

// A show as the timeline leaves it when the warp starts.
std::unique_ptr<Show> warp_ready_show(Platform& platform) {
  auto show = std::make_unique<Show>(platform);
  // Order matters: the trig step comes first because the warp tables are built from sine_table,
  // and the fractal comes last to leave its picture in the map role that warp_frame reads.
  step_trig_tables(*show);
  step_palette_black(*show);
  step_fractal(*show);
  return show;
}

void warp_step(benchmark::State& state) {
  HeadlessDisplay display;
  auto show = warp_ready_show(display);
  for (auto _ : state) {
    step_warp(*show);
    benchmark::DoNotOptimize(show->draw_page().data());
  }
}
BENCHMARK(warp_step)->Name("warp/step_warp")->Unit(benchmark::kMicrosecond);

// Times the picture pass alone: the tables are built once before the loop and reused by each
// iteration.
void warp_frame_only(benchmark::State& state) {
  HeadlessDisplay display;
  auto show = warp_ready_show(display);
  build_warp_tables(show->work.warp, show->work.tables.sine_table);
  for (auto _ : state) {
    warp_frame(show->map_page(), show->draw_page(), show->work.warp);
    benchmark::DoNotOptimize(show->draw_page().data());
  }
}
BENCHMARK(warp_frame_only)->Name("warp/warp_frame")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace retrace
