#pragma once
// The one mesh in use and its per-frame geometry.

#include <array>
#include <cstdint>

namespace retrace {

// A point record: x, y, z. Model units in vertex_table and vertex_normals,
// 8.8 fixed point in view_vertices and view_normals.
struct Point {
  std::int16_t x = 0, y = 0, z = 0;
};

// A triangle record: its corners 0, 1 and 2 as vertex numbers.
struct Triangle {
  std::array<std::uint16_t, 3> corner{};
};

// One angle's products: entry i is (i - 128) * cosine and (i - 128) * sine, so
// a coordinate v in -128..127 looks up v * C and v * S at index v + 128.
struct AngleTables {
  std::array<std::int32_t, 256> cosine{};
  std::array<std::int32_t, 256> sine{};
};

inline constexpr int max_vertices = 600;
inline constexpr int max_faces = 1200;

struct MeshState {
  std::array<Point, max_vertices> vertex_table{};
  std::uint16_t vertex_count = 0;
  std::array<Triangle, max_faces> face_list{};
  std::uint16_t face_count = 0;
  // Face normals are scratch of compute_normals; the view normals reuse their
  // storage from the first object frame on (see view_normals()).
  std::array<Point, max_faces> face_normals{};
  std::array<Point, max_vertices> vertex_normals{};
  std::array<Point, max_vertices> view_vertices{};
  std::array<std::uint16_t, max_faces> draw_order{};

  Point* view_normals() { return face_normals.data(); }
  const Point* view_normals() const { return face_normals.data(); }

  // The tube generator's settings; the scene steps rewrite them.
  std::int16_t tube_frequency = 2;  // whole multiplier of the angle in both swell factors
  std::int16_t tube_radius = 40;    // base radius
  std::int16_t tube_swell = 80;     // height of the swell above the base radius
  std::uint8_t tube_band_high = 13;  // the swell band on the point countdown, inclusive
  std::uint8_t tube_band_low = 4;

  // Length of every vertex normal, in model units.
  static constexpr std::uint16_t normal_length = 120;

  // Three angle counters, always equal; only their low 8 bits are used.
  std::array<std::uint16_t, 3> rotation_angles{};
  std::array<AngleTables, 3> rotation_tables{};

  // The viewer sits on the +z axis at this distance, in model units.
  static constexpr std::uint16_t viewer_distance = 330;

  // The depth sort's per-triangle keys (0..255) and its 256 counters.
  std::array<std::uint16_t, max_faces> depth_keys{};
  std::array<std::uint16_t, 256> depth_buckets{};
};

}  // namespace retrace
