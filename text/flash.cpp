#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

// Not built yet: does nothing.
void flash_frame(Show&) {}

}  // namespace retrace
