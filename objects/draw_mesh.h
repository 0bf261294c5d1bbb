#pragma once
// The triangle rasteriser's entry point, as the object frame calls it.

namespace retrace {
struct Show;
void draw_mesh(Show& show);
}  // namespace retrace
