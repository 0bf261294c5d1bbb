#pragma once
// The object scenes' own helper; the scene steps are in runtime/steps.h.

namespace retrace {

struct Show;

// Sets the draw page's picture, positions 0..63,999, to 0; the bytes behind
// the picture, where the lowest object rows can land, are left alone.
void clear_draw_page(Show& show);

}  // namespace retrace
