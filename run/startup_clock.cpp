/*
 * Takes the start time from the steady clock during static initialization.
 */
#include "run/startup_clock.h"

namespace retrace {

std::chrono::steady_clock::time_point process_start_time = std::chrono::steady_clock::now();

}  // namespace retrace
