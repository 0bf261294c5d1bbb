// Ramps with any arguments a caller could pass: any start position in the
// shadow, any signed 16-bit levels, counts 1 to 256. The ramp must stay inside
// the palette shadow and leave every entry before its start untouched.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tables/palette.h"
#include "tables/tables_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace retrace;
  if (size < 8) return 0;
  std::uint16_t position, count;
  std::int16_t start, end;
  std::memcpy(&position, data, 2);
  std::memcpy(&start, data + 2, 2);
  std::memcpy(&end, data + 4, 2);
  std::memcpy(&count, data + 6, 2);
  position %= 768;
  count = static_cast<std::uint16_t>(count % 256 + 1);

  TablesState tables;
  tables.palette_shadow.fill(0xA5);
  PalettePosition p = position;
  ramp(tables, p, start, end, count);
  if (p != position + 1) std::abort();
  for (std::size_t i = 0; i < tables.palette_shadow.size(); ++i) {
    const bool in_run = i >= position && (i - position) % 3 == 0 && (i - position) / 3 < count;
    if (!in_run && tables.palette_shadow[i] != 0xA5) std::abort();
  }
  // The first level is always the start level, the run stops short of the end.
  if (tables.palette_shadow[position] != static_cast<std::uint8_t>(start)) std::abort();
  return 0;
}
