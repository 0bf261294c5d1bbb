#include "objects/meshes.h"

#include <cmath>

#include "objects/mesh_state.h"
#include "objects/normals.h"
#include "tables/tables_state.h"

namespace retrace {

static_assert(static_cast<double>(tube_meridian_step) == 0.39269909262657165527343750,
              "the meridian step is pi / 8 rounded to single precision");
static_assert(static_cast<double>(tube_point_step) == 0.19634954631328582763671875,
              "the point step is pi / 16 rounded to single precision");

void make_lathe(MeshState& mesh, const TablesState& tables) {
  constexpr int meridians = 16;
  constexpr int points = static_cast<int>(lathe_profile.size());
  for (int m = 0; m < meridians; ++m) {
    const std::uint8_t t = static_cast<std::uint8_t>(16 * (m + 1));  // meridian 15 lands on 0
    const std::int32_t c = tables.cosine_table[t];
    const std::int32_t s = tables.sine_table[t];
    for (int p = 0; p < points; ++p) {
      const std::int32_t r = lathe_profile[p].radius;
      // An arithmetic shift: the floor, so 22 * -98 / 256 gives -9, not -8.
      mesh.vertex_table[m * points + p] = Point{static_cast<std::int16_t>((r * c) >> 8),
                                                static_cast<std::int16_t>(lathe_profile[p].height),
                                                static_cast<std::int16_t>((r * s) >> 8)};
    }
  }
  mesh.vertex_count = meridians * points;
  build_mesh(mesh, meridians, points);
}

namespace {

// cos(angle) to the 16th power, by four squarings.
long double cosine_16(long double angle) {
  long double f = std::cos(angle);
  for (int i = 0; i < 4; ++i) f *= f;
  return f;
}

std::int16_t nearest(long double value) {
  return static_cast<std::int16_t>(std::lrintl(value));  // ties to even
}

}  // namespace

void make_tube(MeshState& mesh) {
  constexpr int meridians = 16;
  constexpr int points = 17;
  // Extended precision throughout; the angles are sums of single-precision
  // steps, which stay exact multiples of the step.
  const long double frequency = mesh.tube_frequency;
  const long double swell = mesh.tube_swell;
  const long double radius = mesh.tube_radius;
  long double a = 0.0L;
  for (int i = 0; i < meridians; ++i) {
    const long double ca = cosine_16(frequency * a);
    const long double sin_a = std::sin(a), cos_a = std::cos(a);
    long double b = 0.0L;
    for (int j = 0; j < points; ++j) {
      const int countdown = points - j;  // 17 for a meridian's first point, 1 for its last
      const long double cb = cosine_16(frequency * b);
      // A band whose low bound lies above its high bound holds no point.
      const bool in_band = countdown >= mesh.tube_band_low && countdown <= mesh.tube_band_high;
      const long double f = in_band ? cb * ca : cb;
      const long double r = f * swell + radius;
      const long double sin_b = std::sin(b);
      mesh.vertex_table[i * points + j] =
          Point{nearest(r * (sin_b * cos_a)), nearest((r * sin_b) * sin_a), nearest(r * std::cos(b))};
      b += static_cast<long double>(tube_point_step);
    }
    a += static_cast<long double>(tube_meridian_step);
  }
  mesh.vertex_count = meridians * points;
  build_mesh(mesh, meridians, points);
}

void build_mesh(MeshState& mesh, std::uint16_t meridian_count, std::uint16_t meridian_points) {
  const std::uint16_t v_count = mesh.vertex_count;
  mesh.face_count = 0;
  std::uint16_t a = 0;                // a point of this meridian
  std::uint16_t b = meridian_points;  // the same point of the next meridian
  for (std::uint16_t m = 0; m < meridian_count; ++m) {
    for (std::uint16_t q = 0; q + 1 < meridian_points; ++q) {
      mesh.face_list[mesh.face_count] = Triangle{{a, static_cast<std::uint16_t>(b + 1),
                                                  static_cast<std::uint16_t>(a + 1)}};
      mesh.face_list[mesh.face_count + 1] = Triangle{{a, b, static_cast<std::uint16_t>(b + 1)}};
      mesh.face_count = static_cast<std::uint16_t>(mesh.face_count + 2);
      ++a;
      ++b;
    }
    ++a;  // past the meridian's last point: no triangle joins it to the first
    ++b;
    if (b >= v_count) b = static_cast<std::uint16_t>(b - v_count);  // the last meridian meets the first
  }
  compute_normals(mesh);
}

}  // namespace retrace
