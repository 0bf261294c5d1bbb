#pragma once
// The work area: every variable and table of the show, in one block. Each
// subsystem keeps its part in a struct of its own; default member initialisers
// give the items that start with a value, every other item starts at zero.

#include "effects/emboss_state.h"
#include "effects/warp_state.h"
#include "objects/mesh_state.h"
#include "objects/raster_state.h"
#include "tables/tables_state.h"
#include "text/text_state.h"

namespace retrace {

struct WorkArea {
  TextState text;        // glyph table, text cursor and colour, flash overlay
  TablesState tables;    // palette shadow, trig tables
  WarpState warp;        // sine warp tables and phases
  EmbossState emboss;    // emboss switch and light position
  MeshState mesh;        // meshes, normals, rotation, projection, depth sort
  RasterState raster;    // the rasteriser's edge tables
};

}  // namespace retrace
