/*
 * Runs a SeekEngine forward on its own thread, in slices of 2 ms, until prepare returns true or a
 * stop is requested.
 */
#include "app/run_ahead.h"

#include <chrono>

#include "app/interrupts.h"

namespace retrace {

namespace {

constexpr auto slice = std::chrono::milliseconds(2);

}  // namespace

RunAhead::RunAhead(const std::vector<std::uint32_t>& key_periods)
    : engine_(std::make_unique<SeekEngine>(key_periods)), thread_(start_unsignalled([this] {
        while (!stop_.load(std::memory_order_acquire) && !engine_->prepare(slice)) {
        }
      })) {}

RunAhead::~RunAhead() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<SeekEngine> RunAhead::take() {
  stop_.store(true, std::memory_order_release);
  // The thread uses engine_ until it ends, so the join has to come before the move.
  if (thread_.joinable()) thread_.join();
  return std::move(engine_);
}

}  // namespace retrace
