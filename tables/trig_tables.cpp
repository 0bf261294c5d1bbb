#include "tables/trig_tables.h"

#include <cmath>

#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

static_assert(static_cast<double>(trig_step) == 0.02454369328916072845458984375,
              "the angle step is 2 pi / 256 rounded to single precision");

void build_trig_tables(TablesState& tables) {
  // Extended precision, as the x87 did it. Every sum of up to 255 single-
  // precision steps is exact, so the angle for entry k is exactly k * step.
  const long double amplitude = tables.trig_amplitude;
  long double angle = 0.0L;
  for (int k = 0; k < 256; ++k) {
    // lrintl rounds to nearest, ties to even, in the default rounding mode.
    tables.cosine_table[k] = static_cast<std::int16_t>(std::lrintl(amplitude * std::cos(angle)));
    tables.sine_table[k] = static_cast<std::int16_t>(std::lrintl(amplitude * std::sin(angle)));
    angle += static_cast<long double>(trig_step);
  }
}

void step_trig_tables(Show& show) { build_trig_tables(show.work.tables); }

}  // namespace retrace
