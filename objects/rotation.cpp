#include "objects/rotation.h"

#include <algorithm>

#include "objects/mesh_state.h"
#include "tables/tables_state.h"

namespace retrace {

void build_rotation_tables(MeshState& mesh, const TablesState& tables) {
  for (int k = 0; k < 3; ++k) {
    const std::uint8_t t = static_cast<std::uint8_t>(mesh.rotation_angles[k]);
    const std::int32_t cosine = tables.cosine_table[t];
    const std::int32_t sine = tables.sine_table[t];
    AngleTables& out = mesh.rotation_tables[k];
    // By repeated addition from -128 times the value: no multiplication per entry.
    std::int32_t c = -128 * cosine, s = -128 * sine;
    for (int i = 0; i < 256; ++i) {
      out.cosine[i] = c;
      out.sine[i] = s;
      c += cosine;
      s += sine;
    }
  }
}

namespace {

// The table index of a coordinate. The show's points and their intermediates
// stay inside -128..127, where this is just v + 128; a value outside is
// clamped to the nearest end, so a stray point saturates instead of reading
// past its table.
std::size_t index_of(std::int32_t v) { return static_cast<std::size_t>(std::clamp(v, -128, 127) + 128); }

}  // namespace

void rotate_points(const std::array<AngleTables, 3>& rotation_tables, const Point* source,
                   Point* destination, std::uint16_t count) {
  const AngleTables& r0 = rotation_tables[0];
  const AngleTables& r1 = rotation_tables[1];
  const AngleTables& r2 = rotation_tables[2];
  for (std::uint16_t n = 0; n < count; ++n) {
    const Point p = source[n];
    const std::size_t ix = index_of(p.x), iy = index_of(p.y), iz = index_of(p.z);
    // About x: the shifts are arithmetic, the floor of the quotient.
    const std::int32_t y1 = (r0.cosine[iy] + r0.sine[iz]) >> 8;
    const std::int32_t z1 = (r0.cosine[iz] - r0.sine[iy]) >> 8;
    const std::size_t iy1 = index_of(y1), iz1 = index_of(z1);
    // About y; z is final here and stays in 8.8.
    const std::int32_t x2 = (r1.cosine[ix] + r1.sine[iz1]) >> 8;
    const std::int32_t z_out = r1.cosine[iz1] - r1.sine[ix];
    const std::size_t ix2 = index_of(x2);
    // About z.
    const std::int32_t x_out = r2.cosine[ix2] + r2.sine[iy1];
    const std::int32_t y_out = r2.cosine[iy1] - r2.sine[ix2];
    destination[n] = Point{static_cast<std::int16_t>(x_out), static_cast<std::int16_t>(y_out),
                           static_cast<std::int16_t>(z_out)};
  }
}

void project_vertices(MeshState& mesh) {
  constexpr std::int32_t distance = std::int32_t{MeshState::viewer_distance} * 256;  // 8.8
  for (std::uint16_t n = 0; n < mesh.vertex_count; ++n) {
    Point& p = mesh.view_vertices[n];
    // z is 16-bit, so d is at least 51,713: never zero, never negative.
    const std::int32_t d = distance - p.z;
    // C++ division truncates toward zero, as the projection wants.
    p.x = static_cast<std::int16_t>(std::int32_t{p.x} * 256 / d);
    p.y = static_cast<std::int16_t>(std::int32_t{p.y} * 256 / d);
  }
}

}  // namespace retrace
