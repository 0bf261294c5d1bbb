#pragma once
// Procedural 256x256 maps over a whole image page (map view).

namespace retrace {

struct ImagePage;

// Entry (r, c) = r XOR c, with 0 made 1 and 255 made 254: values 1..254.
void make_xor_map(ImagePage& page);

// Entry (r, c) = 160 - min(round(distance from (128, 128)), 160), at least 1:
// a bright disc of 160 at the centre falling off by one per unit of distance.
void make_radial_map(ImagePage& page);

}  // namespace retrace
