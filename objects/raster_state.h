#pragma once
// The rasteriser's two edge tables: for every screen row, where the left and
// the right side of the triangle being drawn pass through it.

#include <array>
#include <cstdint>

namespace retrace {

// One side at one row: its column and its texture coordinates there.
struct EdgeRecord {
  std::int16_t x = 0;                // column
  std::uint16_t u = 0, v = 0;        // map column and map row, each 0..255
};

inline constexpr int edge_table_rows = 800;

// Indexed directly by screen row. Never cleared: each triangle writes the rows
// it covers before it reads them.
struct EdgeTables {
  std::array<EdgeRecord, edge_table_rows> left{};
  std::array<EdgeRecord, edge_table_rows> right{};
};

struct RasterState {
  EdgeTables edge_tables;
};

}  // namespace retrace
