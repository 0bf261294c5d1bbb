#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

// Not built yet: does nothing.
void step_palette_white(Show&) {}
void step_palette_black(Show&) {}
void step_palette_grey(Show&) {}

}  // namespace retrace
