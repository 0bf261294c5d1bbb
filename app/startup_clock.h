#pragma once
// When the program started, as near as it can tell: the moment the
// executable's own static objects were made, before main. Reports of how long
// the first picture took count from here.

#include <chrono>

namespace retrace {

extern const std::chrono::steady_clock::time_point process_start_time;

}  // namespace retrace
