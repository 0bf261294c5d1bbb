// The object renderer's cost: one object frame and its stages, and each
// scene set-up, against the display period of 1/70 s.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "objects/depth_sort.h"
#include "objects/raster.h"
#include "objects/rotation.h"
#include "objects/scenes.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/timeline.h"

namespace retrace {
namespace {

// The display is declared before the show because members are initialised in declaration order and
// the show is constructed from the display; destruction runs the other way, so the display also
// outlives it.
struct SceneShow {
  HeadlessDisplay display;
  std::unique_ptr<Show> show = std::make_unique<Show>(display);
  // Scene 0 the lathe, 1 the spiked tube, 2 the finned tube.
  explicit SceneShow(int scene) {
    // Draw and show share page b, which is why the benchmarks below can look for their picture in
    // page_b.
    show->roles.map = Page::a;
    show->roles.draw = show->roles.show = Page::b;
    // The lathe set-up runs for all scenes, and the tube scenes are then set up on top of it.
    step_lathe_scene(*show);
    if (scene == 1) step_tube_scene(*show);
    if (scene == 2) step_tube_variant(*show);
  }
};

void BM_ObjectFrame(benchmark::State& state) {
  SceneShow s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    step_object_frame(*s.show);
    benchmark::DoNotOptimize(s.show->page_b.data());
  }
}
BENCHMARK(BM_ObjectFrame)->DenseRange(0, 2)->ArgName("scene")->Unit(benchmark::kMicrosecond);

// draw_mesh alone on each scene's mesh, cycling through 64 orientations that
// the per-frame stages prepared beforehand.
void BM_DrawMeshScene(benchmark::State& state) {
  SceneShow s(static_cast<int>(state.range(0)));
  constexpr int orientations = 64;
  std::vector<std::unique_ptr<MeshState>> meshes;
  for (int k = 0; k < orientations; ++k) {
    // A reference to the live mesh: each round advances it by one orientation and stores a full
    // copy, so the timed loop has only drawing left to do.
    MeshState& m = s.show->work.mesh;
    build_rotation_tables(m, s.show->work.tables);
    // Rotation reads the model's tables and writes the view arrays, so each round starts again
    // from unprojected points even though projection works in view_vertices too.
    rotate_points(m.rotation_tables, m.vertex_table.data(), m.view_vertices.data(), m.vertex_count);
    rotate_points(m.rotation_tables, m.vertex_normals.data(), m.view_normals(), m.vertex_count);
    depth_sort(m);
    project_vertices(m);
    meshes.push_back(std::make_unique<MeshState>(m));
    // Moves each angle on by 4, so the last of the 64 orientations is 63 * 4 = 252 past the first.
    // The cast brings the sum back to 16 bits, where it wraps.
    for (auto& a : m.rotation_angles) a = static_cast<std::uint16_t>(a + 4);
  }
  int k = 0;
  for (auto _ : state) {
    // Page b is not cleared between draws, so clearing is no part of this figure and pictures land
    // on top of earlier ones.
    draw_mesh(*meshes[static_cast<std::size_t>(k)], s.show->work.raster.edge_tables, s.show->page_a, s.show->page_b);
    benchmark::DoNotOptimize(s.show->page_b.data());
    // The second argument is how many prepared orientations are used: 1 redraws the first each
    // time, 64 goes from 0 to 63 and back to 0. It must not exceed the 64 stored, or the index
    // would run past the vector.
    k = (k + 1) % static_cast<int>(state.range(1));
  }
}
BENCHMARK(BM_DrawMeshScene)->ArgsProduct({{0, 1, 2}, {1, 64}})->ArgNames({"scene", "orientations"})->Unit(benchmark::kMicrosecond);

void BM_RotateBoth(benchmark::State& state) {
  SceneShow s(static_cast<int>(state.range(0)));
  MeshState& m = s.show->work.mesh;
  for (auto _ : state) {
    build_rotation_tables(m, s.show->work.tables);
    rotate_points(m.rotation_tables, m.vertex_table.data(), m.view_vertices.data(), m.vertex_count);
    rotate_points(m.rotation_tables, m.vertex_normals.data(), m.view_normals(), m.vertex_count);
    benchmark::DoNotOptimize(m.view_vertices.data());
    // Turns the mesh a little each pass, so the tables are rebuilt from new angles. The angles are
    // unsigned 16-bit and wrap from 65535 to 0.
    for (auto& a : m.rotation_angles) ++a;
  }
}
BENCHMARK(BM_RotateBoth)->DenseRange(0, 2)->ArgName("scene")->Unit(benchmark::kMicrosecond);

void BM_DepthSort(benchmark::State& state) {
  SceneShow s(static_cast<int>(state.range(0)));
  // One whole frame first, to give the sort rotated vertices to work on; a mesh fresh from set-up
  // has not been through the per-frame stages.
  step_object_frame(*s.show);
  for (auto _ : state) {
    depth_sort(s.show->work.mesh);
    benchmark::DoNotOptimize(s.show->work.mesh.draw_order.data());
  }
}
BENCHMARK(BM_DepthSort)->DenseRange(0, 2)->ArgName("scene")->Unit(benchmark::kMicrosecond);

void BM_ProjectVertices(benchmark::State& state) {
  SceneShow s(1);
  MeshState& m = s.show->work.mesh;
  build_rotation_tables(m, s.show->work.tables);
  for (auto _ : state) {
    state.PauseTiming();
    // Projection overwrites view_vertices in place, so the rotated points are restored before each
    // pass, outside the timing. Without this the second pass would project points already
    // projected.
    rotate_points(m.rotation_tables, m.vertex_table.data(), m.view_vertices.data(), m.vertex_count);
    state.ResumeTiming();
    project_vertices(m);
    benchmark::DoNotOptimize(m.view_vertices.data());
  }
}
BENCHMARK(BM_ProjectVertices)->Unit(benchmark::kMicrosecond);

void BM_ClearDrawPage(benchmark::State& state) {
  SceneShow s(0);
  for (auto _ : state) {
    clear_draw_page(*s.show);
    benchmark::DoNotOptimize(s.show->page_b.data());
  }
}
BENCHMARK(BM_ClearDrawPage)->Unit(benchmark::kMicrosecond);

void BM_SceneSetup(benchmark::State& state) {
  // The order matches the scene numbers of SceneShow, and the registered range 0 to 2 must stay
  // within this array.
  static constexpr StepRoutine setups[] = {step_lathe_scene, step_tube_scene, step_tube_variant};
  // Starts from the lathe scene, so the tube set-ups find the same groundwork as in SceneShow. The
  // chosen set-up then runs repeatedly on this one show.
  SceneShow s(0);
  const StepRoutine setup = setups[state.range(0)];
  for (auto _ : state) {
    setup(*s.show);
    benchmark::DoNotOptimize(s.show->work.mesh.vertex_normals.data());
  }
}
BENCHMARK(BM_SceneSetup)->DenseRange(0, 2)->ArgName("scene")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace retrace

