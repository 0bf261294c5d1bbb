// draw_mesh on a ball of the scenes' size: 16 meridians of 15 points, 448
// triangles joined as the mesh builder joins them, about 200 pixels across.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "objects/mesh_state.h"
#include "objects/raster.h"
#include "platform/headless.h"
#include "runtime/show.h"

namespace {

using namespace retrace;

// The display must come first, since the show is initialised from it.
struct Fixture {
  HeadlessDisplay display;
  Show show{display};
};

// Set-up only: the geometry of a ball seen from 330 units, normals of length
// 120 in 8.8, in the layout the per-frame stages leave behind.
void build_ball(MeshState& mesh, double turn) {
  constexpr int meridians = 16, points = 15;
  const double pi = std::acos(-1.0);
  for (int m = 0; m < meridians; ++m)
    for (int p = 0; p < points; ++p) {
      // Angle a goes round the vertical axis, offset by turn in radians; b runs from pole to pole,
      // so point 0 of a meridian has ny = -1 and point 14 has ny = 1.
      const double a = 2 * pi * m / meridians + turn, b = pi * p / (points - 1);
      const double nx = std::sin(b) * std::cos(a), ny = -std::cos(b), nz = std::sin(b) * std::sin(a);
      const double z = 100 * nz;
      Point& v = mesh.view_vertices[static_cast<std::size_t>(m * points + p)];
      // Perspective division with a scale of 256: at nx = 1 and nz = 0 this is 25600 / 330, cut to
      // 77. The divisor stays between 230 and 430, because z lies within 100 of zero.
      v.x = static_cast<std::int16_t>(256 * 100 * nx / (330 - z));
      v.y = static_cast<std::int16_t>(256 * 100 * ny / (330 - z));
      v.z = static_cast<std::int16_t>(256 * z);
      // The normals are negated and so point into the ball. The largest component is 120 * 256 =
      // 30720, which fits 16 bits; a length of 128 would not.
      mesh.view_normals()[m * points + p] = {static_cast<std::int16_t>(-120 * 256 * nx),
                                              static_cast<std::int16_t>(-120 * 256 * ny),
                                              static_cast<std::int16_t>(-120 * 256 * nz)};
    }
  const int count = meridians * points;
  // a and b walk down two neighbouring meridians together, and each step splits the quad between
  // them into two triangles. The first quad gives (0, 16, 1) and (0, 15, 16).
  int faces = 0, a = 0, b = points;
  for (int m = 0; m < meridians; ++m) {
    for (int q = 0; q < points - 1; ++q, ++a, ++b) {
      mesh.face_list[static_cast<std::size_t>(faces++)].corner = {
          static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(a + 1)};
      mesh.face_list[static_cast<std::size_t>(faces++)].corner = {
          static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(b + 1)};
    }
    // The inner loop stops on a meridian's last point, which starts no quad; this extra step takes
    // a from 14 to 15 and b from 29 to 30, the tops of the next pair.
    ++a;
    ++b;
    // Closes the ball: after the fifteenth strip b reaches 240 and returns to 0, so the last strip
    // joins meridian 15 to meridian 0.
    if (b >= count) b -= count;
  }
  mesh.face_count = static_cast<std::uint16_t>(faces);
  // Faces are listed in index order, with no depth sort, so the cost of sorting stays out of this
  // benchmark.
  for (int f = 0; f < faces; ++f) mesh.draw_order[static_cast<std::size_t>(f)] = static_cast<std::uint16_t>(f);
}

void BM_DrawMesh(benchmark::State& state) {
  auto f = std::make_unique<Fixture>();
  Show& show = f->show;
  show.roles.map = Page::a;
  show.roles.draw = Page::b;
  // Fills the map page with a repeating ramp from 0 to 255, the cast keeping the low byte of the
  // index.
  for (int p = 0; p < page_size; ++p) show.page_a.bytes[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
  build_ball(show.work.mesh, 0.1);
  for (auto _ : state) {
    draw_mesh(show);
    benchmark::DoNotOptimize(show.page_b.bytes.data());
    benchmark::ClobberMemory();
  }
  std::size_t drawn = 0;
  // Counts nonzero bytes once timing is over, so a pixel drawn in colour 0 is not included.
  for (int p = 0; p < picture_size; ++p) drawn += show.page_b.bytes[static_cast<std::size_t>(p)] != 0;
  state.counters["pixels"] = static_cast<double>(drawn);
}
BENCHMARK(BM_DrawMesh);

}  // namespace

