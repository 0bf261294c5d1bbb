/*
 * Builds the sine and cosine tables at amplitudes 32 and 256 and checks them against fixed values,
 * their symmetries and a rebuild over old contents. A full turn is 256 steps, so a quarter turn is
 * 64.
 */
#include <gtest/gtest.h>

#include "tables/tables_state.h"
#include "tables/trig_tables.h"

namespace retrace {
namespace {

TEST(TrigTables, ReferenceValuesAtBothAmplitudes) {
  // Each value is the amplitude times the sine or cosine of k/256 of a turn, to the nearest
  // integer: for k = 3, 32 * 0.0736 = 2.35 gives 2 and 256 * 0.0736 = 18.8 gives 19.
  struct Row {
    int k, sin32, cos32, sin256, cos256;
  } rows[] = {
      {0, 0, 32, 0, 256},      {1, 1, 32, 6, 256},     {2, 2, 32, 13, 256},    {3, 2, 32, 19, 255},
      {8, 6, 31, 50, 251},     {10, 8, 31, 62, 248},   {16, 12, 30, 98, 237},  {32, 23, 23, 181, 181},
      {48, 30, 12, 237, 98},   {64, 32, 0, 256, 0},    {80, 30, -12, 237, -98}, {128, 0, -32, 0, -256},
      {192, -32, 0, -256, 0},  {219, -25, 20, -202, 157}, {255, -1, 32, -6, 256},
  };
  // small keeps the amplitude a new state starts with, which must therefore be 32.
  TablesState small, large;
  build_trig_tables(small);
  large.trig_amplitude = 256;
  build_trig_tables(large);
  for (const Row& r : rows) {
    EXPECT_EQ(small.sine_table[r.k], r.sin32) << r.k;
    EXPECT_EQ(small.cosine_table[r.k], r.cos32) << r.k;
    EXPECT_EQ(large.sine_table[r.k], r.sin256) << r.k;
    EXPECT_EQ(large.cosine_table[r.k], r.cos256) << r.k;
  }
}

TEST(TrigTables, SymmetriesHoldExactly) {
  for (std::int16_t amplitude : {32, 256}) {
    TablesState t;
    t.trig_amplitude = amplitude;
    build_trig_tables(t);
    // Starts at 1 because 0 would mirror to index 256, one past the turn.
    for (int k = 1; k < 256; ++k) {
      EXPECT_EQ(t.sine_table[256 - k], -t.sine_table[k]) << amplitude << " " << k;
      EXPECT_EQ(t.cosine_table[256 - k], t.cosine_table[k]) << amplitude << " " << k;
    }
    for (int k = 0; k < 256; ++k) EXPECT_EQ(t.cosine_table[k], t.sine_table[(k + 64) % 256]) << k;
  }
}

TEST(TrigTables, RebuildingReplacesEveryEntry) {
  TablesState once, twice;
  once.trig_amplitude = twice.trig_amplitude = 256;
  build_trig_tables(once);
  // The build at 32 leaves different values behind, so an entry the last build skipped would show.
  twice.trig_amplitude = 32;
  build_trig_tables(twice);
  twice.trig_amplitude = 256;
  build_trig_tables(twice);
  EXPECT_EQ(once.sine_table, twice.sine_table);
  EXPECT_EQ(once.cosine_table, twice.cosine_table);
}

}  // namespace
}  // namespace retrace
