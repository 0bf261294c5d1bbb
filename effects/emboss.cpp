#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

// Not built yet: does nothing.
void step_emboss_setup(Show&) {}
void emboss_frame(Show&) {}

}  // namespace retrace
