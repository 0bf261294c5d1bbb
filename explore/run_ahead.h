#pragma once
// The seek engine that explore mode's picture thread will own, made and run
// ahead on a thread of its own from the moment explore mode is asked for,
// from the build's keyframes (explore/keyframes_file.h) when they are there:
// loading the window module and opening the window take some 150 ms, in
// which the engine covers most of the show, so that a jump far ahead right
// after the window opens lands at once.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/seek_engine.h"

namespace retrace {

// Between pictures, explore mode's front ends run their engine ahead at most
// this much at a time, and leave this much before the next picture is due.
constexpr auto prepare_slice = std::chrono::milliseconds(4);
constexpr auto prepare_margin = std::chrono::milliseconds(2);

class RunAhead {
 public:
  explicit RunAhead(const std::vector<std::uint32_t>& key_periods);
  ~RunAhead();
  RunAhead(const RunAhead&) = delete;
  RunAhead& operator=(const RunAhead&) = delete;

  // Stops running ahead (within one slice) and hands the engine over.
  std::unique_ptr<SeekEngine> take();
  // How many of the build's keyframes the engine started with (after take).
  std::size_t keyframes() const { return keyframes_; }

 private:
  std::unique_ptr<SeekEngine> engine_;
  std::size_t keyframes_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace retrace
