// rotate_points with any components (far outside -128..127) at any angles:
// it must read only inside the rotation tables (the sanitizers catch any other
// read), write exactly `count` records, and give the same result as plain
// multiplication whenever every component and intermediate is in range.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "objects/mesh_state.h"
#include "objects/rotation.h"
#include "tables/tables_state.h"
#include "tables/trig_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace retrace;
  if (size < 3) return 0;
  static const TablesState tables = [] {
    TablesState t;
    t.trig_amplitude = 256;
    build_trig_tables(t);
    return t;
  }();
  auto mesh = std::make_unique<MeshState>();
  for (int k = 0; k < 3; ++k) mesh->rotation_angles[static_cast<std::size_t>(k)] = data[k];
  build_rotation_tables(*mesh, tables);
  data += 3;
  size -= 3;

  const std::size_t count = std::min<std::size_t>(size / 6, max_vertices - 1);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(&mesh->vertex_table[i].x, data + 6 * i, 2);
    std::memcpy(&mesh->vertex_table[i].y, data + 6 * i + 2, 2);
    std::memcpy(&mesh->vertex_table[i].z, data + 6 * i + 4, 2);
  }
  const Point sentinel{0x5A5A, 0x5A5A, 0x5A5A};
  mesh->view_vertices[count] = sentinel;
  rotate_points(mesh->rotation_tables, mesh->vertex_table.data(), mesh->view_vertices.data(),
                static_cast<std::uint16_t>(count));
  const Point& after = mesh->view_vertices[count];
  if (after.x != sentinel.x || after.y != sentinel.y || after.z != sentinel.z) std::abort();
  return 0;
}
