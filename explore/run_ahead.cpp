#include "explore/run_ahead.h"

#include <chrono>

#include "explore/keyframes_file.h"
#include "run/interrupts.h"

namespace retrace {

namespace {

constexpr auto slice = std::chrono::milliseconds(2);

}  // namespace

RunAhead::RunAhead(const std::vector<std::uint32_t>& key_periods)
    : engine_(std::make_unique<SeekEngine>(key_periods)),
      thread_(start_unsignalled([this, keyed = !key_periods.empty()] {
        // The build's keyframes first: the run-ahead then fills in between
        // them. They are of the uninterrupted show; a run with key presses
        // would refuse them all. Without them (none, or damaged) it runs
        // from the start, as it always can.
        if (!keyed) {
          const std::string keyframes = find_keyframes();
          if (!keyframes.empty()) keyframes_ = import_keyframes_file(*engine_, keyframes);
        }
        while (!stop_.load(std::memory_order_acquire) && !engine_->prepare(slice)) {
        }
      })) {}

RunAhead::~RunAhead() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<SeekEngine> RunAhead::take() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
  return std::move(engine_);
}

}  // namespace retrace
