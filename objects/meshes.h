#pragma once
// The two mesh generators, a profile turned about the y axis and a swelling
// ball about the z axis, and the triangle builder both end in.

#include <array>
#include <cstdint>

namespace retrace {

struct MeshState;
struct TablesState;

// One point of the turned profile, in model units.
struct ProfilePoint {
  std::int8_t radius, height;
};

inline constexpr std::array<ProfilePoint, 15> lathe_profile = {{
    {0, -100}, {22, -98}, {52, -80}, {60, -60}, {61, -42}, {45, -40}, {25, -25}, {22, 0},
    {25, 25},  {45, 40},  {61, 42},  {60, 60},  {52, 80},  {22, 98},  {0, 100},
}};

// The tube's angle steps between meridians and between points, as the
// single-precision constants the generator adds up.
inline constexpr float tube_meridian_step = 0.39269909f;  // pi / 8
inline constexpr float tube_point_step = 0.19634955f;     // pi / 16

// 16 meridians of the profile at angle indices 16, 32, ..., 240, 0. The trig
// tables must hold amplitude 256.
void make_lathe(MeshState& mesh, const TablesState& tables);

// 16 meridians of 17 points from the tube settings alone.
void make_tube(MeshState& mesh);

// Joins vertex_count = meridian_count * meridian_points vertices into two
// triangles per quad, the last meridian to the first, then computes the normals.
void build_mesh(MeshState& mesh, std::uint16_t meridian_count, std::uint16_t meridian_points);

}  // namespace retrace
