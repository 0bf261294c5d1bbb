#include "objects/normals.h"

#include <cmath>

#include "objects/mesh_state.h"

namespace retrace {

namespace {

// The 16-bit arithmetic of the face normals: every difference and product
// keeps its low 16 bits.
std::int16_t wrap(std::int32_t value) { return static_cast<std::int16_t>(value); }

std::int16_t nearest(long double value) {
  return static_cast<std::int16_t>(std::lrintl(value));  // ties to even
}

}  // namespace

void compute_normals(MeshState& mesh) {
  // Face normal (cx, -cy, cz) of c = (P1 - P0) x (P2 - P0): y comes out negated.
  for (std::uint16_t f = 0; f < mesh.face_count; ++f) {
    const Triangle& t = mesh.face_list[f];
    const Point& p0 = mesh.vertex_table[t.corner[0]];
    const Point& p1 = mesh.vertex_table[t.corner[1]];
    const Point& p2 = mesh.vertex_table[t.corner[2]];
    const std::int16_t x1 = wrap(p1.x - p0.x), y1 = wrap(p1.y - p0.y), z1 = wrap(p1.z - p0.z);
    const std::int16_t x2 = wrap(p2.x - p0.x), y2 = wrap(p2.y - p0.y), z2 = wrap(p2.z - p0.z);
    mesh.face_normals[f] = Point{wrap(wrap(y1 * z2) - wrap(y2 * z1)),
                                 wrap(wrap(x1 * z2) - wrap(x2 * z1)),
                                 wrap(wrap(x1 * y2) - wrap(x2 * y1))};
  }

  // Each vertex sums the face normals of the triangles that use it, in 16-bit
  // wrap-around. Integer sums do not depend on their order, so one pass over
  // the triangles gives what a scan of every triangle per vertex gives; and a
  // triangle that named a vertex twice would have a zero normal, so adding
  // per corner adds each triangle once.
  std::array<Point, max_vertices> sums{};
  for (std::uint16_t f = 0; f < mesh.face_count; ++f) {
    const Point& n = mesh.face_normals[f];
    for (const std::uint16_t v : mesh.face_list[f].corner) {
      Point& s = sums[v];
      s = Point{wrap(s.x + n.x), wrap(s.y + n.y), wrap(s.z + n.z)};
    }
  }

  // Scaled to normal_length in extended precision, y negated again so that
  // the vertex normal follows the true cross products.
  const long double length = MeshState::normal_length;
  for (std::uint16_t v = 0; v < mesh.vertex_count; ++v) {
    const Point& s = sums[v];
    const long double sx = s.x, sy = s.y, sz = s.z;
    const long double n = std::sqrt(sx * sx + sy * sy + sz * sz);
    // No vertex of the show's meshes has all three sums zero; such a vertex
    // has no direction and keeps (0, 0, 0), inside the rotation's range.
    if (n == 0.0L) {
      mesh.vertex_normals[v] = Point{};
      continue;
    }
    mesh.vertex_normals[v] =
        Point{nearest(length * sx / n), nearest(-(length * sy / n)), nearest(length * sz / n)};
  }
}

}  // namespace retrace
