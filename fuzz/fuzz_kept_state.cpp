// Kept states as a page may receive them: any bytes, or a real state with
// bytes changed. The engine must refuse what it cannot take without harm,
// and whatever it takes must still give exact periods.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/seek_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace retrace;
  static SeekEngine maker;
  static const std::vector<std::uint8_t> real = maker.export_kept(maker.kept_for(maker.seek(100).period));
  static const PeriodPicture expected = maker.seek(100);

  std::vector<std::uint8_t> state;
  if (size > 0 && data[0] % 2 == 0) {
    state.assign(data + 1, data + size);  // any bytes
  } else {
    // The real state with bytes changed: pairs of a position (two bytes) and a value.
    state = real;
    for (std::size_t i = 1; i + 3 <= size; i += 3) {
      const std::size_t at = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) * 7 % state.size();
      state[at] = data[i + 2];
    }
  }
  SeekEngine engine;
  const bool taken = engine.import_kept(state);
  if (taken && state != real) std::abort();  // a changed state must not pass its checks
  const PeriodPicture& picture = engine.seek(100);
  if (picture.period != 100 || picture.pixels != expected.pixels || picture.dac != expected.dac) std::abort();
  return 0;
}
