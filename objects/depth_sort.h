#pragma once
// Back-to-front order of the triangles for the painter's method.

namespace retrace {

struct MeshState;

// A counting sort of the triangles on the view depth of each one's corner 0,
// one model unit per key: fills depth_keys, depth_buckets and draw_order.
// Reads only the z of view_vertices.
void depth_sort(MeshState& mesh);

}  // namespace retrace
