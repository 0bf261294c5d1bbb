#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

// Not built yet: does nothing.
void step_fractal(Show&) {}

}  // namespace retrace
