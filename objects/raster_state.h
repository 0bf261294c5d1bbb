#pragma once
// The rasteriser's two edge tables.

#include <array>
#include <cstdint>

namespace retrace {

struct EdgeRecord {
  std::int16_t x = 0;
  std::uint16_t u = 0, v = 0;
};

inline constexpr int edge_table_rows = 800;

struct RasterState {
  std::array<EdgeRecord, edge_table_rows> left_edge{};
  std::array<EdgeRecord, edge_table_rows> right_edge{};
};

}  // namespace retrace
