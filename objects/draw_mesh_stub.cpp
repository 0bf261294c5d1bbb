#include "objects/draw_mesh.h"

namespace retrace {

// Stands in for the rasteriser until it is built: draws nothing.
void draw_mesh(Show&) {}

}  // namespace retrace
