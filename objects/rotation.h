#pragma once
// The per-frame turn of the model by table look-ups, and the perspective
// projection toward the viewer on the +z axis. Integer work only.

#include <array>
#include <cstdint>

namespace retrace {

struct AngleTables;
struct MeshState;
struct Point;
struct TablesState;

// The six product tables from the low 8 bits of the three rotation angles.
// The trig tables must hold amplitude 256.
void build_rotation_tables(MeshState& mesh, const TablesState& tables);

// Turns `count` records about x by angle 0, y by angle 1 and z by angle 2,
// into 8.8 fixed point. Components and intermediates belong in -128..127.
void rotate_points(const std::array<AngleTables, 3>& rotation_tables, const Point* source,
                   Point* destination, std::uint16_t count);

// Projects the first vertex_count view vertices in place: x and y become
// pixels from the screen centre, z stays 8.8.
void project_vertices(MeshState& mesh);

}  // namespace retrace
