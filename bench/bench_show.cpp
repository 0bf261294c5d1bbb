// The whole show rendered headless to nowhere, against merely copying its
// output once, and the procedural map that two set-up steps build.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/maps.h"
#include "platform/headless.h"
#include "runtime/image_page.h"
#include "runtime/show.h"

namespace retrace {
namespace {

// Takes every period's image and does nothing with it.
class NullSink : public PeriodSink {
 public:
  void period_image(const PeriodImage& image) override { benchmark::DoNotOptimize(image.pixels); }
};

// The uninterrupted show: 5,956 periods. Counters: the longest work of one
// period (the show's own time between two retrace waits) and the sum.
void BM_WholeShow(benchmark::State& state) {
  double worst_us = 0, total_ms = 0;
  for (auto _ : state) {
    NullSink sink;
    HeadlessDisplay display(&sink);
    auto show = std::make_unique<Show>(display);
    PeriodTimer timer(&show->progress.frame);
    display.set_timer(&timer);
    start_up(*show);
    state.PauseTiming();
    std::uint32_t worst = 0;
    std::uint64_t total = 0;
    for (std::uint32_t p = 0; p < timer.periods(); ++p) {
      worst = std::max(worst, timer.timing(p).work_ns);
      total += timer.timing(p).work_ns;
    }
    worst_us = std::max(worst_us, worst / 1e3);
    total_ms = total / 1e6;
    state.ResumeTiming();
  }
  state.counters["worst_period_us"] = worst_us;
  state.counters["work_ms"] = total_ms;
}
BENCHMARK(BM_WholeShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor for any run that hands over its output: one copy of every raw
// record, 5,956 x (64,000 + 1,024) = 387,282,944 bytes.
void BM_CopyShowBytes(benchmark::State& state) {
  constexpr std::size_t record = 64000 + 1024;
  constexpr int records = 5956;
  std::vector<std::uint8_t> from(record, 1), to(record);
  for (auto _ : state) {
    for (int r = 0; r < records; ++r) {
      from[static_cast<std::size_t>(r) % record] = static_cast<std::uint8_t>(r);
      std::memcpy(to.data(), from.data(), record);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record) * records);
}
BENCHMARK(BM_CopyShowBytes)->Unit(benchmark::kMillisecond);

void BM_MakeRadialMap(benchmark::State& state) {
  auto page = std::make_unique<ImagePage>();
  for (auto _ : state) {
    make_radial_map(*page);
    benchmark::DoNotOptimize(page->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MakeRadialMap)->Unit(benchmark::kMicrosecond);

void BM_MakeXorMap(benchmark::State& state) {
  auto page = std::make_unique<ImagePage>();
  for (auto _ : state) {
    make_xor_map(*page);
    benchmark::DoNotOptimize(page->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MakeXorMap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace retrace
