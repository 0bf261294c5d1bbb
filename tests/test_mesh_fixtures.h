/*
 * Gives tests ready lathe, tube and variant meshes, each in a new MeshState that the caller owns,
 * with one set of trig tables shared by the lathes.
 */
#pragma once
// The three meshes the scenes build, generated straight from the routines.

#include <memory>

#include "objects/mesh_state.h"
#include "objects/meshes.h"
#include "tables/tables_state.h"
#include "tables/trig_tables.h"

namespace retrace::testing {

// The tables are built on the first call and kept for the whole run. The amplitude is set before
// the build.
inline const TablesState& tables_256() {
  static const TablesState tables = [] {
    TablesState t;
    t.trig_amplitude = 256;
    build_trig_tables(t);
    return t;
  }();
  return tables;
}

enum class MeshKind { lathe, tube, variant };

inline const char* name_of(MeshKind kind) {
  return kind == MeshKind::lathe ? "lathe" : kind == MeshKind::tube ? "tube" : "variant";
}

// The low bound lies above the high one, which makes the band empty.
inline void set_variant(MeshState& mesh) {
  mesh.tube_frequency = 4;
  mesh.tube_radius = 20;
  mesh.tube_band_high = 4;
  mesh.tube_band_low = 6;
}

inline std::unique_ptr<MeshState> make_mesh(MeshKind kind) {
  auto mesh = std::make_unique<MeshState>();
  if (kind == MeshKind::lathe) {
    make_lathe(*mesh, tables_256());
  } else {
    // The settings must be in place before make_tube reads them; a plain tube keeps MeshState's
    // initial ones.
    if (kind == MeshKind::variant) set_variant(*mesh);
    make_tube(*mesh);
  }
  return mesh;
}

inline constexpr MeshKind all_meshes[] = {MeshKind::lathe, MeshKind::tube, MeshKind::variant};

}  // namespace retrace::testing
