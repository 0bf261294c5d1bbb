// Explore mode's keyframes (the build's retrace-keyframes.z): what opening
// them costs, and the longest jump right after opening, before the run-ahead
// has kept anything of its own: from a fresh engine with only the keyframes
// to the last period each one serves (the live run put back at the start
// before each, so every jump starts from a keyframe). Counters in
// milliseconds, with the file's size and how many states it holds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "explore/keyframes_file.h"
#include "runtime/seek_engine.h"

namespace retrace {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_KeyframesOpen(benchmark::State& state) {
  std::size_t imported = 0;
  for (auto _ : state) {
    SeekEngine engine;
    imported = import_keyframes_file(engine, RETRACE_KEYFRAMES);
  }
  state.counters["keyframes"] = static_cast<double>(imported);
  state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(RETRACE_KEYFRAMES)) / 1024.0;
}
BENCHMARK(BM_KeyframesOpen)->Unit(benchmark::kMillisecond);

void BM_KeyframeJumps(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    SeekEngine engine;
    import_keyframes_file(engine, RETRACE_KEYFRAMES);
    // The last period each kept state serves: the one before the next one's first.
    std::vector<std::uint32_t> targets;
    std::size_t previous = 0;
    for (std::uint32_t period = 0; period <= engine.last_period(); ++period) {
      const std::size_t kept = engine.kept_for(period);
      if (kept != previous && period > 0) targets.push_back(period - 1);
      previous = kept;
    }
    targets.push_back(engine.last_period());
    times.clear();
    state.ResumeTiming();
    for (std::uint32_t target : targets) {
      engine.seek(0);
      const Clock::time_point t = Clock::now();
      benchmark::DoNotOptimize(engine.seek(target).pixels.data());
      times.push_back(ms_since(t));
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["jumps"] = static_cast<double>(times.size());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["worst_ms"] = times.back();
}
BENCHMARK(BM_KeyframeJumps)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace retrace
