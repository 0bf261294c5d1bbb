#pragma once
// Face normals of every triangle and, from them, vertex normals of length
// normal_length, as the environment mapping needs them.

namespace retrace {

struct MeshState;

// Reads vertex_table, vertex_count, face_list, face_count; writes face_normals
// for every triangle, then vertex_normals for every vertex.
void compute_normals(MeshState& mesh);

}  // namespace retrace
