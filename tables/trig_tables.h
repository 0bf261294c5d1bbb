#pragma once
// Sine and cosine tables over 8-bit angles (a full turn is 256 steps).

namespace retrace {

struct TablesState;

// The angle step 2 pi / 256, as the single-precision constant the tables use.
inline constexpr float trig_step = 0.024543693f;

// Fills sine_table and cosine_table at trig_amplitude.
void build_trig_tables(TablesState& tables);

}  // namespace retrace
