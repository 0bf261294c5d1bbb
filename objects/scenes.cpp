#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

// Not built yet: does nothing.
void step_lathe_scene(Show&) {}
void step_tube_scene(Show&) {}
void step_tube_variant(Show&) {}
void step_object_frame(Show&) {}

}  // namespace retrace
