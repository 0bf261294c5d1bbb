#include "objects/depth_sort.h"

#include "objects/mesh_state.h"

namespace retrace {

void depth_sort(MeshState& mesh) {
  auto& buckets = mesh.depth_buckets;
  buckets.fill(0);
  for (std::uint16_t f = 0; f < mesh.face_count; ++f) {
    const std::int16_t z = mesh.view_vertices[mesh.face_list[f].corner[0]].z;
    // The floor of z / 256 plus 128: every 16-bit z gives a key in 0..255.
    const std::uint16_t key = static_cast<std::uint16_t>((z >> 8) + 128);
    mesh.depth_keys[f] = key;
    buckets[key] = static_cast<std::uint16_t>(buckets[key] + 1);
  }
  // Each counter becomes one past the last place of its key's group; the
  // running total is kept apart rather than read back from the last entry.
  std::uint16_t total = 0;
  for (std::uint16_t& bucket : buckets) bucket = total = static_cast<std::uint16_t>(total + bucket);
  // Filling each group from its end puts equal keys in descending triangle order.
  for (std::uint16_t f = 0; f < mesh.face_count; ++f) {
    std::uint16_t& place = buckets[mesh.depth_keys[f]];
    place = static_cast<std::uint16_t>(place - 1);
    mesh.draw_order[place] = f;
  }
}

}  // namespace retrace
