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
};

}  // namespace retrace
