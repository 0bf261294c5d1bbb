#pragma once
// When the program started, as near as it can tell: the moment the
// executable's own static objects were made, before main. Reports of how long
// the first picture took count from here. A module has its own copy, which
// its entry sets to the program's (modules/module_request.h).

#include <chrono>

namespace retrace {

extern std::chrono::steady_clock::time_point process_start_time;

}  // namespace retrace
