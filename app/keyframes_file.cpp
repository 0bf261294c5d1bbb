#include "app/keyframes_file.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "app/modules.h"

namespace retrace {

namespace {

constexpr std::uint32_t keyframes_magic = 0x464B5452;  // "RTKF"
constexpr std::uint32_t keyframes_format = 1;
constexpr std::size_t header_bytes = 16;
// Bounds a damaged header cannot push the reader past: a state is some
// 400 KB, and the file holds a few dozen.
constexpr std::uint32_t most_states = 4096;
constexpr std::uint32_t largest_state = 16u << 20;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t get_u32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace

std::vector<std::size_t> choose_keyframes(const SeekEngine& engine, std::uint32_t every_periods) {
  // The first period each kept state serves is where seeks begin to start
  // from it; the start (index 0) every engine has of its own.
  std::vector<std::size_t> chosen;
  std::size_t previous = 0;
  std::uint32_t chosen_at = 0;
  for (std::uint32_t period = 0; period <= engine.last_period(); ++period) {
    const std::size_t kept = engine.kept_for(period);
    if (kept == previous) continue;
    previous = kept;
    if (period - chosen_at < every_periods) continue;
    chosen.push_back(kept);
    chosen_at = period;
  }
  const std::size_t last = engine.kept_for(engine.last_period());
  if (last != 0 && (chosen.empty() || chosen.back() != last)) chosen.push_back(last);
  return chosen;
}

std::vector<std::uint8_t> pack_keyframes(const std::vector<std::vector<std::uint8_t>>& states) {
  const std::uint32_t size = states.empty() ? 0 : static_cast<std::uint32_t>(states.front().size());
  std::vector<std::uint8_t> out;
  put_u32(out, keyframes_magic);
  put_u32(out, keyframes_format);
  put_u32(out, static_cast<std::uint32_t>(states.size()));
  put_u32(out, size);

  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<std::uint8_t> delta(size);
  std::vector<std::uint8_t> buffer(1 << 16);
  // Deflates what is in z.next_in, or with Z_FINISH ends the stream.
  const auto drain = [&](int flush) {
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.insert(out.end(), buffer.data(), z.next_out);
    } while (z.avail_out == 0);
  };
  for (std::size_t s = 0; s < states.size(); ++s) {
    for (std::size_t i = 0; i < size; ++i) delta[i] = s == 0 ? states[s][i] : states[s][i] ^ states[s - 1][i];
    z.next_in = delta.data();
    z.avail_in = size;
    drain(Z_NO_FLUSH);
  }
  z.avail_in = 0;
  drain(Z_FINISH);
  deflateEnd(&z);
  return out;
}

std::size_t import_keyframes(SeekEngine& engine, std::span<const std::uint8_t> file) {
  if (file.size() < header_bytes) return 0;
  const std::uint32_t count = get_u32(file.data() + 8);
  const std::uint32_t size = get_u32(file.data() + 12);
  if (get_u32(file.data()) != keyframes_magic || get_u32(file.data() + 4) != keyframes_format ||
      count > most_states || size == 0 || size > largest_state)
    return 0;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(file.data() + header_bytes);
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(file.size() - header_bytes, std::numeric_limits<uInt>::max()));
  std::vector<std::uint8_t> state(size, 0), delta(size);
  std::size_t imported = 0;
  for (std::uint32_t s = 0; s < count; ++s) {
    z.next_out = delta.data();
    z.avail_out = size;
    int status = Z_OK;
    while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out > 0) break;  // damaged or cut short
    for (std::size_t i = 0; i < size; ++i) state[i] ^= delta[i];
    // Each state carries its own checksum: the engine refuses one that is
    // damaged, or of another build or run, and every later one is made
    // from it.
    if (!engine.import_kept(state)) break;
    ++imported;
    if (status != Z_OK) break;
  }
  inflateEnd(&z);
  return imported;
}

std::size_t import_keyframes_file(SeekEngine& engine, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return import_keyframes(engine, file);
}

std::string find_keyframes() {
  for (const std::string& directory : module_directories(executable_path(), configured_module_places())) {
    const std::filesystem::path path = std::filesystem::path(directory) / keyframes_name;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path.string();
  }
  return {};
}

}  // namespace retrace
