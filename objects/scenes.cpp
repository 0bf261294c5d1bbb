#include "objects/scenes.h"

#include <algorithm>

#include "effects/maps.h"
#include "objects/depth_sort.h"
#include "objects/raster.h"
#include "objects/meshes.h"
#include "objects/rotation.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tables/palette.h"
#include "tables/trig_tables.h"

namespace retrace {

namespace {

constexpr PalettePosition entry_red(int entry) { return static_cast<PalettePosition>(3 * entry); }

}  // namespace

void clear_draw_page(Show& show) {
  std::fill_n(show.draw_page().data(), picture_size, std::uint8_t{0});
}

// The lathe in reds over entries 1..255; entry 0 keeps its levels.
void step_lathe_scene(Show& show) {
  TablesState& tables = show.work.tables;
  tables.trig_amplitude = 256;  // kept to the end of the run
  build_trig_tables(tables);
  make_radial_map(show.map_page());
  make_lathe(show.work.mesh, tables);
  PalettePosition position = entry_red(1);
  ramp(tables, position, 0, 63, 255);
  ramp(tables, position, 0, 0, 255);
  ramp(tables, position, 0, 0, 255);
  upload_palette(show);
}

// The spiked tube from red to green over entries 1..255; blue stays as it was.
void step_tube_scene(Show& show) {
  MeshState& mesh = show.work.mesh;
  TablesState& tables = show.work.tables;
  make_tube(mesh);
  PalettePosition position = entry_red(1);
  ramp(tables, position, 63, 0, 255);
  ramp(tables, position, 0, 63, 255);
  // Restored only after the generation: they count for a later tube.
  mesh.tube_band_high = 13;
  mesh.tube_band_low = 4;
  upload_palette(show);
}

// The finned tube under a banded palette: green runs to 254, which the
// display shows as four rising bands of its low 6 bits.
void step_tube_variant(Show& show) {
  MeshState& mesh = show.work.mesh;
  TablesState& tables = show.work.tables;
  mesh.tube_frequency = 4;
  mesh.tube_band_high = 4;
  mesh.tube_band_low = 6;  // above the high bound: the band holds no point
  mesh.tube_radius = 20;
  make_tube(mesh);
  PalettePosition position = entry_red(0);
  ramp(tables, position, 63, 0, 255);
  ramp(tables, position, 0, 255, 255);
  ramp(tables, position, 0, 63, 255);
  // One write of four levels: entry 0 black, entry 1's red 63 (which it is already).
  constexpr std::uint8_t head[] = {0, 0, 0, 63};
  std::copy(std::begin(head), std::end(head), tables.palette_shadow.begin());
  upload_palette(show);
}

// One frame of the turning object, integer work only.
void step_object_frame(Show& show) {
  MeshState& mesh = show.work.mesh;
  build_rotation_tables(mesh, show.work.tables);
  rotate_points(mesh.rotation_tables, mesh.vertex_table.data(), mesh.view_vertices.data(),
                mesh.vertex_count);
  rotate_points(mesh.rotation_tables, mesh.vertex_normals.data(), mesh.view_normals(),
                mesh.vertex_count);
  depth_sort(mesh);
  project_vertices(mesh);
  clear_draw_page(show);
  draw_mesh(show);
  for (std::uint16_t& angle : mesh.rotation_angles) angle = static_cast<std::uint16_t>(angle + 1);
}

}  // namespace retrace
