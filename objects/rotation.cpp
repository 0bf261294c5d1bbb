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

// The table index of a coordinate: v + 128 for v in -128..127. The show's
// points and their intermediates always lie there; a value outside is clamped
// to the nearest end, so that a stray point saturates instead of reading past
// its table. One test covers the indices of a stage: taken unsigned, any
// index outside 0..255 sets a bit above the low 8 in their OR.
constexpr std::uint32_t index_of(std::int32_t v) { return static_cast<std::uint32_t>(v + 128); }
constexpr bool any_outside(std::uint32_t indices_or) { return indices_or > 255; }
std::uint32_t clamped(std::uint32_t index) {
  return static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(index), 0, 255));
}

}  // namespace

void rotate_points(const std::array<AngleTables, 3>& rotation_tables, const Point* source,
                   Point* destination, std::uint16_t count) {
  const std::int32_t* const c0 = rotation_tables[0].cosine.data();
  const std::int32_t* const s0 = rotation_tables[0].sine.data();
  const std::int32_t* const c1 = rotation_tables[1].cosine.data();
  const std::int32_t* const s1 = rotation_tables[1].sine.data();
  const std::int32_t* const c2 = rotation_tables[2].cosine.data();
  const std::int32_t* const s2 = rotation_tables[2].sine.data();
  for (std::uint16_t n = 0; n < count; ++n) {
    const Point p = source[n];
    std::uint32_t ix = index_of(p.x), iy = index_of(p.y), iz = index_of(p.z);
    if (any_outside(ix | iy | iz)) {
      ix = clamped(ix);
      iy = clamped(iy);
      iz = clamped(iz);
    }
    // About x: the shifts are arithmetic, the floor of the quotient.
    const std::int32_t y1 = (c0[iy] + s0[iz]) >> 8;
    const std::int32_t z1 = (c0[iz] - s0[iy]) >> 8;
    std::uint32_t iy1 = index_of(y1), iz1 = index_of(z1);
    if (any_outside(iy1 | iz1)) {
      iy1 = clamped(iy1);
      iz1 = clamped(iz1);
    }
    // About y; z is final here and stays in 8.8.
    const std::int32_t x2 = (c1[ix] + s1[iz1]) >> 8;
    const std::int32_t z_out = c1[iz1] - s1[ix];
    std::uint32_t ix2 = index_of(x2);
    if (any_outside(ix2)) ix2 = clamped(ix2);
    // About z.
    const std::int32_t x_out = c2[ix2] + s2[iy1];
    const std::int32_t y_out = c2[iy1] - s2[ix2];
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
