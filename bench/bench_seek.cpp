// The seek engine from a warm start: a seek to every period of the show in
// shuffled order, each followed by a step one period back, as holding the
// step-back key does. Counters over all of them, in milliseconds: the median
// and the worst. Also what preparing the whole show costs, in time and in
// the memory of the kept states.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "runtime/seek_engine.h"

namespace retrace {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_Seek(benchmark::State& state) {
  std::vector<double> times;
  double prepare_ms = 0;
  std::size_t kept_bytes = 0, kept_states = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SeekEngine engine;
    const Clock::time_point start = Clock::now();
    while (!engine.prepare(std::chrono::milliseconds(5))) {
    }
    prepare_ms = ms_since(start);
    kept_bytes = engine.kept_bytes();
    kept_states = engine.kept_states();
    std::vector<std::uint32_t> order(engine.last_period() + 1);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(70));
    times.clear();
    state.ResumeTiming();
    for (std::uint32_t period : order) {
      Clock::time_point t = Clock::now();
      benchmark::DoNotOptimize(engine.seek(period).pixels.data());
      times.push_back(ms_since(t));
      if (period == 0) continue;
      t = Clock::now();
      benchmark::DoNotOptimize(engine.seek(period - 1).pixels.data());
      times.push_back(ms_since(t));
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["seeks"] = static_cast<double>(times.size());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["worst_ms"] = times.back();
  state.counters["prepare_ms"] = prepare_ms;
  state.counters["kept_states"] = static_cast<double>(kept_states);
  state.counters["kept_MB"] = static_cast<double>(kept_bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Seek)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace retrace
