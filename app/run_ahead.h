#pragma once
// The seek engine that explore mode's picture thread will own, made and run
// ahead on a thread of its own from the moment explore mode is asked for:
// loading the window module and opening the window take some 150 ms, in
// which the engine covers most of the show, so that a jump far ahead right
// after the window opens lands at once.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/seek_engine.h"

namespace retrace {

class RunAhead {
 public:
  explicit RunAhead(const std::vector<std::uint32_t>& key_periods);
  ~RunAhead();
  RunAhead(const RunAhead&) = delete;
  RunAhead& operator=(const RunAhead&) = delete;

  // Stops running ahead (within one slice) and hands the engine over.
  std::unique_ptr<SeekEngine> take();

 private:
  std::unique_ptr<SeekEngine> engine_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace retrace
